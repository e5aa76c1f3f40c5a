// Load and unload routines of the shared library: what DllMain does on
// Windows, plus the fork handling that Windows never needs.
#include <pthread.h>

#include "lifecycle/library_entry.h"
#include "platform/posix/fork_locks.h"
#include "platform/posix/store_cache.h"

namespace {
// In lock order: a loading thread holds the trace mutex, converts the time and
// reads the store (neither of the last two takes another lock).
void BeforeFork() {
    TraceForkPrepare();
    QDTimeLockConversions();
    QDStoreLockCache();
}

void AfterForkInParent() {
    QDStoreUnlockCache();
    QDTimeUnlockConversions();
    TraceForkParent();
}

void AfterForkInChild() {
    QDStoreUnlockCache();
    QDTimeUnlockConversions();
    TraceForkChild();
}

__attribute__((constructor)) void LibraryLoaded() {
    TraceLibraryAttach(reinterpret_cast<const void*>(&LibraryLoaded));
    pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
}

// At exit() the other threads of the host may still be tracing: the unload
// waits a bounded time for their lines in flight.
__attribute__((destructor)) void LibraryUnloaded() {
    TraceLibraryDetach(false);
    qdstore::ForgetAll();
}
}  // namespace
