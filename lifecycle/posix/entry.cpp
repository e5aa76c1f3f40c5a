// Load and unload routines of the shared library: what DllMain does on
// Windows, plus the fork handler that Windows never needs.
#include "lifecycle/library_entry.h"
#include "lifecycle/posix/fork.h"
#include "platform/posix/store_cache.h"

namespace {
__attribute__((constructor)) void LibraryLoaded() {
    TraceLibraryAttach(reinterpret_cast<const void*>(&LibraryLoaded));
    RegisterForkHandler();
}

// At exit() the other threads of the host may still be tracing: the unload
// waits a bounded time for their lines in flight.
__attribute__((destructor)) void LibraryUnloaded() {
    TraceLibraryDetach(false);
    qdstore::ForgetAll();
}
}  // namespace
