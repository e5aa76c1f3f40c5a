// Load and unload routines of the shared library: what DllMain does on
// Windows, plus the fork handling that Windows never needs.
#include <pthread.h>
#include <stdio.h>
#include <stdio_ext.h>

#include "trace/library_entry.h"

namespace {
FILE* g_streamHeldOverFork = nullptr;  // locked by the forking thread in prepare

void BeforeFork() {
    g_streamHeldOverFork = TraceForkPrepare();
    if (g_streamHeldOverFork) flockfile(g_streamHeldOverFork);  // no write is half done at the fork
}

void AfterForkInParent() {
    if (g_streamHeldOverFork) funlockfile(g_streamHeldOverFork);
    TraceForkParent();
}

void AfterForkInChild() {
    if (FILE* inherited = TraceForkChildTakeStream()) {
        __fpurge(inherited);  // the parent's buffered lines are the parent's to write
        funlockfile(inherited);
        fclose(inherited);
    }
    TraceForkChildReset();
}

__attribute__((constructor)) void LibraryLoaded() {
    TraceLibraryAttach(reinterpret_cast<const void*>(&LibraryLoaded));
    pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
}

__attribute__((destructor)) void LibraryUnloaded() { TraceLibraryDetach(); }
}  // namespace
