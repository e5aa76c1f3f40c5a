// Locks of the Linux backend that the fork handlers take, in the library's
// lock order: the trace mutex first, then these.
#ifndef QD_POSIX_FORK_LOCKS_H
#define QD_POSIX_FORK_LOCKS_H

// Held over a fork so that no thread of the library is inside the C
// library's local-time conversion (whose lock a child would inherit held).
void QDTimeLockConversions();
void QDTimeUnlockConversions();

// Held over a fork so that no thread is inside the store's cache of parsed files.
void QDStoreLockCache();
void QDStoreUnlockCache();

#endif  // QD_POSIX_FORK_LOCKS_H
