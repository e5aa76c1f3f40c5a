// The Linux backend's rules for a fork, each defined in the file of what it
// guards. The library's one fork handler (lifecycle/posix/fork.cpp) calls
// them in the lock order written there.
#ifndef QD_POSIX_FORK_RULES_H
#define QD_POSIX_FORK_RULES_H

// time.cpp: held over a fork so that no thread of the library is inside the
// C library's local-time conversion (whose lock a child would inherit held).
void QDTimeLockConversions();
void QDTimeUnlockConversions();

// store_cache.cpp: held over a fork so that no thread is inside the store's
// cache of parsed files.
void QDStoreLockCache();
void QDStoreUnlockCache();

// sys.cpp: in the child, the calling thread is a thread of its own; the id
// it kept from its parent is forgotten (the parent's other threads did not
// survive the fork).
void QDThreadIdForgetInForkChild();

#endif  // QD_POSIX_FORK_RULES_H
