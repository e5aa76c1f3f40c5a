// Held file mappings on Linux: a shared mapping of a file, held by an
// exclusive flock on an open file description of its own. The lock belongs to the
// description, not to the process: a fork child that closes its copy of the
// descriptor leaves it held by the parent, and the system lets it go when
// the last descriptor closes, the creator's death among the ways.
#include "errno_status.h"
#include "platform/qd_platform.h"
#include "quiet_write.h"
#include "regular_file.h"
#include "syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {
// A taker that has just opened a new file may hold it for a moment: the
// creator tries again this often, this many times, before it gives up.
constexpr int kHoldAttempts = 50;
constexpr long kHoldRetryNanoseconds = 1000000;

bool TryHold(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool HoldNewFile(int fd) {
    for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
        if (TryHold(fd)) return true;
        if (errno != EWOULDBLOCK) return false;
        const timespec pause{0, kHoldRetryNanoseconds};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// The name still refers to the file open at `fd`: nobody removed it and put
// another file there since it was opened.
bool NameIsFile(const char* path, int fd) {
    struct stat atName, open;
    return lstat(path, &atName) == 0 && fstat(fd, &open) == 0 && atName.st_dev == open.st_dev &&
           atName.st_ino == open.st_ino && open.st_nlink == 1;
}
}  // namespace

// The hold is on a second open of the file, which is never mapped: the
// system lets a dead process's lock go with its descriptors, at once, while
// a mapping's reference to the file may outlive the process's reaping by
// tens of milliseconds. The mapping's own descriptor is closed once mapped.
QDStatus QDHeldFileCreate(const char* path, size_t size, QDHeldFile* held) {
    *held = QDHeldFile{QD_NO_FILE, 0, nullptr, 0};
    int fd;
    do {
        fd = qdsyscall::Open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return StatusFromErrno(errno);
    const int hold = OpenRegularFile(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0, true);
    int error = hold < 0 ? errno : 0;
    void* view = MAP_FAILED;
    if (error != 0) {
    } else if (!NameIsFile(path, fd) || !HoldNewFile(hold)) {
        error = EBUSY;
    } else if (!NameIsFile(path, hold)) {  // a taker found it unused and removed it
        error = EBUSY;
    } else if ((error = AllocateQuietly(fd, static_cast<off_t>(size))) != 0) {
        // Its blocks are taken now: a store into a page the file system
        // cannot hold would raise SIGBUS in the host.
    } else if ((view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
        error = errno;
    } else if (madvise(view, size, MADV_DONTFORK) != 0) {
        error = errno;
        munmap(view, size);
    }
    if (error != 0) {
        if (NameIsFile(path, fd)) unlink(path);
        if (hold >= 0) close(hold);
        close(fd);
        return error == EBUSY ? QD_E_SHARING : StatusFromErrno(error);
    }
    close(fd);
    *held = QDHeldFile{hold, 0, view, size};
    return QD_OK;
}

void QDHeldFileClose(QDHeldFile* held, const char* removePath) {
    if (held->file == QD_NO_FILE) return;
    if (removePath && NameIsFile(removePath, static_cast<int>(held->file))) unlink(removePath);
    munmap(held->view, held->size);
    close(static_cast<int>(held->file));
    *held = QDHeldFile{QD_NO_FILE, 0, nullptr, 0};
}

void QDHeldFileForgetInForkChild(QDHeldFile* held) {
    if (held->file != QD_NO_FILE) close(static_cast<int>(held->file));
    *held = QDHeldFile{QD_NO_FILE, 0, nullptr, 0};
}

QDStatus QDHeldFileTake(const char* path, QDFileHandle* handle) {
    *handle = QD_NO_FILE;
    const int fd = OpenRegularFile(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0, true);
    if (fd < 0) return StatusFromErrno(errno);
    if (!TryHold(fd)) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? QD_E_SHARING : StatusFromErrno(error);
    }
    // A taker before this one may have removed it after it was opened here.
    if (!NameIsFile(path, fd)) {
        close(fd);
        return QD_E_NOT_FOUND;
    }
    *handle = fd;
    return QD_OK;
}

QDStatus QDHeldFileRemove(const char* path, QDFileHandle handle) {
    if (!NameIsFile(path, static_cast<int>(handle))) return QD_E_NOT_FOUND;
    return unlink(path) == 0 ? QD_OK : StatusFromErrno(errno);
}

QDStatus QDHeldFileOpenToRead(const char* path, QDFileHandle* handle) {
    *handle = QD_NO_FILE;
    const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0, true);
    if (fd < 0) return StatusFromErrno(errno);
    *handle = fd;
    return QD_OK;
}
