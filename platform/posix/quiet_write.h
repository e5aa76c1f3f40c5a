// Writing without the signals a write can raise: SIGPIPE (the reader of a
// pipe is gone) and SIGXFSZ (the file size limit, RLIMIT_FSIZE), whose
// default action would end the host process.
#ifndef QD_POSIX_QUIET_WRITE_H
#define QD_POSIX_QUIET_WRITE_H

#include <sys/types.h>

#include <cstddef>

// Writes all `count` bytes to `fd`, going on after short writes and EINTR.
// SIGPIPE and SIGXFSZ are blocked in the calling thread meanwhile; the one a
// failed write raised is taken before the thread's mask is restored, unless
// that signal was pending already (a host's own pending signal is left for
// it). Returns 0, or the errno of the write that failed (EPIPE, EFBIG, ...;
// EIO for a write that wrote nothing without an error), which errno then
// holds too. Thread-safe.
int WriteAllQuietly(int fd, const void* bytes, size_t count);

// Gives `fd` its first `size` bytes' blocks (posix_fallocate) with the same
// signals blocked. Returns 0 or the errno.
int AllocateQuietly(int fd, off_t size);

#endif  // QD_POSIX_QUIET_WRITE_H
