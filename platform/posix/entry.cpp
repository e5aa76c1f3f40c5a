// Load and unload routines of the shared library: what DllMain does on
// Windows, plus the fork handling that Windows never needs.
#include <pthread.h>
#include <stdio.h>
#include <stdio_ext.h>

#include "fork_locks.h"
#include "trace/library_entry.h"

namespace {
FILE* g_streamHeldOverFork = nullptr;  // locked by the forking thread in prepare

// In lock order: a loading thread holds the trace mutex and converts the
// time; a writing thread holds the stream's lock only.
void BeforeFork() {
    g_streamHeldOverFork = TraceForkPrepare();
    QDTimeLockConversions();
    if (g_streamHeldOverFork) flockfile(g_streamHeldOverFork);  // no write is half done at the fork
}

void AfterForkInParent() {
    if (g_streamHeldOverFork) funlockfile(g_streamHeldOverFork);
    QDTimeUnlockConversions();
    TraceForkParent();
}

void AfterForkInChild() {
    QDTimeUnlockConversions();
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
