// Loads and unloads the shared library at run time, for hosts that test
// unloading; ZURUREDU_LIBRARY_FILE is its path, given by the build.
#ifndef ZURUREDU_LIBRARY_LOADER_H
#define ZURUREDU_LIBRARY_LOADER_H

#include <dlfcn.h>

// The loaded library, or null.
inline void* LoadTraceLibrary() { return dlopen(ZURUREDU_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL); }

// The address of the exported `name`, or null.
inline void* TraceLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

// Drops this load; true when the call succeeded.
inline bool UnloadTraceLibrary(void* library) { return dlclose(library) == 0; }

// Whether the library is in the process now.
inline bool TraceLibraryIsLoaded() {
    void* library = dlopen(ZURUREDU_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

#endif  // ZURUREDU_LIBRARY_LOADER_H
