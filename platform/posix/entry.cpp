// Load and unload routines of the shared library: what DllMain does on Windows.
#include "trace/library_entry.h"

namespace {
__attribute__((constructor)) void LibraryLoaded() {
    TraceLibraryAttach(reinterpret_cast<const void*>(&LibraryLoaded));
}

__attribute__((destructor)) void LibraryUnloaded() { TraceLibraryDetach(); }
}  // namespace
