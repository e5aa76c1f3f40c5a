/*
 * Opens first and checks the open descriptor with fstat, so the file that passes the checks is the
 * one emptied and returned, even if the path is replaced meanwhile.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "syscalls.h"

int OpenRegularFile(const char* path, int flags, mode_t mode, bool singleLink) {
    const bool truncate = (flags & O_TRUNC) != 0;
    int fd;
    do {
        fd = qdsyscall::Open(path, (flags & ~O_TRUNC) | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    int error = EACCES;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (!singleLink || info.st_nlink == 1)) {
        const int blocking = fcntl(fd, F_GETFL) & ~O_NONBLOCK;
        if ((!truncate || ftruncate(fd, 0) == 0) && fcntl(fd, F_SETFL, blocking) == 0) return fd;
        error = errno;
    }
    // close can change errno, so the saved reason is put back after it.
    close(fd);
    errno = error;
    return -1;
}
