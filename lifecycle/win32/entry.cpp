// Entry routine of the DLL: attach and detach of the library, nothing else.
// The library's own address (this routine's) is its module identity.
#include <windows.h>

#include "lifecycle/library_entry.h"

// A process detach with a non-null `reserved` is the process ending: the
// system has ended every other thread already, wherever it was.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) TraceLibraryAttach(reinterpret_cast<const void*>(&DllMain));
    if (reason == DLL_PROCESS_DETACH) TraceLibraryDetach(reserved != nullptr);
    return TRUE;
}
