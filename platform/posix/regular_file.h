// Opening a file that must be a regular file, so that a FIFO, a device or a
// directory planted at its name can neither block the open nor be written.
#ifndef QD_POSIX_REGULAR_FILE_H
#define QD_POSIX_REGULAR_FILE_H

#include <sys/types.h>

// Opens `path` with `flags` and `mode`, non-blocking until it is known to be
// a regular file (and, with `singleLink`, one with no second hard link).
// O_TRUNC in `flags` empties the file only after those checks. Retries on
// EINTR. Returns the descriptor, or -1 with errno set (EACCES for a file that
// is refused).
int OpenRegularFile(const char* path, int flags, mode_t mode, bool singleLink);

#endif  // QD_POSIX_REGULAR_FILE_H
