// Loads and unloads the DLL at run time, for hosts that test unloading;
// ZURUREDU_LIBRARY_FILE is its file name, found beside the host.
#ifndef ZURUREDU_LIBRARY_LOADER_H
#define ZURUREDU_LIBRARY_LOADER_H

#include <windows.h>

// The loaded library, or null.
inline void* LoadTraceLibrary() { return LoadLibraryA(ZURUREDU_LIBRARY_FILE); }

// The address of the exported `name`, or null.
inline void* TraceLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// Drops this load; true when the call succeeded.
inline bool UnloadTraceLibrary(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

// Whether the library is in the process now.
inline bool TraceLibraryIsLoaded() { return GetModuleHandleA(ZURUREDU_LIBRARY_FILE) != nullptr; }

#endif  // ZURUREDU_LIBRARY_LOADER_H
