// The one pthread_atfork registration of the library. Each lock and cache
// keeps its own fork rule in its own file (platform/posix/fork_rules.h,
// lifecycle/library_entry.h); this handler calls them in the lock order.
#include "lifecycle/posix/fork.h"

#include <pthread.h>

#include "lifecycle/library_entry.h"
#include "platform/posix/fork_rules.h"

namespace {
// The lock order: the trace mutex, the time conversions, the store's cache.
// A loading thread holds the trace mutex, converts the time and reads the
// store; neither of the last two takes another lock. Taken in that order
// before the fork, given back in the other order after it.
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
    QDThreadIdForgetInForkChild();
    TraceForkChild();
}
}  // namespace

void RegisterForkHandler() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
