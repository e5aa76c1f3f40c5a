// Files on Linux: the trace file and the event log's byte files.
#include "errno_status.h"
#include "platform/qd_platform.h"
#include "no_throw.h"
#include "quiet_write.h"
#include "regular_file.h"
#include "utf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

int Descriptor(QDFileHandle handle) { return static_cast<int>(handle); }

// Waits as long as flock does and starts again when a signal interrupts it, so a handled signal is
// not reported as a failed lock.
QDStatus LockOperation(QDFileHandle handle, int operation) {
    if (handle == QD_NO_FILE) return QD_E_FAIL;
    while (flock(Descriptor(handle), operation) != 0) {
        if (errno != EINTR) return StatusFromErrno(errno);
    }
    return QD_OK;
}

// A reader that is gone or a file size limit fails the write, never the process.
QDStatus WriteAll(QDFileHandle handle, const void* bytes, uint32_t count) {
    if (handle == QD_NO_FILE) return QD_E_FAIL;
    // The error number is the return value, 0 for success; errno is not consulted.
    const int error = WriteAllQuietly(Descriptor(handle), bytes, count);
    return error == 0 ? QD_OK : StatusFromErrno(error);
}

}  // namespace

QDStatus QDTraceFileOpen(const char* path, int append, QDFileHandle* handle) {
    *handle = QD_NO_FILE;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    const int fd = OpenRegularFile(path, flags, 0644, true);
    if (fd < 0) return StatusFromErrno(errno);
    // A shared hold while it is open, for QDTraceFileInUse; it cannot fail
    // against another writer, which would hold it shared as well.
    flock(fd, LOCK_SH | LOCK_NB);
    *handle = fd;
    return QD_OK;
}

// Probes with an exclusive lock that does not wait: the shared hold taken in QDTraceFileOpen makes
// it fail with EWOULDBLOCK. The probe has its own open file description, so it also detects a hold
// from this same process. A file that cannot be opened counts as not in use.
bool QDTraceFileInUse(const char* path) {
    const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0, false);
    if (fd < 0) return false;
    int held;
    while ((held = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Only EWOULDBLOCK means that someone else holds the file; any other flock failure reports it
    // as not in use.
    const bool inUse = held != 0 && errno == EWOULDBLOCK;
    close(fd);  // lets go of a hold it got
    return inUse;
}

// Without O_CREAT a missing file is an error and is not created. Existing content stays, and
// O_APPEND puts each write at the current end.
QDStatus QDTraceFileOpenExisting(const char* path, QDFileHandle* handle) {
    *handle = QD_NO_FILE;
    const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0, true);
    if (fd < 0) return StatusFromErrno(errno);
    *handle = fd;
    return QD_OK;
}

QDStatus QDTraceFileWrite(QDFileHandle handle, const void* bytes, uint32_t count) {
    return WriteAll(handle, bytes, count);
}

QDStatus QDTraceFileCut(const char* /*path*/, QDFileHandle handle, uint64_t size) {
    const off_t at = static_cast<off_t>(size);
    // ftruncate leaves the file offset where it was, so the seek must follow. On a handle opened
    // without O_APPEND, a file of 100 bytes cut to 40 would otherwise get its next write at 100,
    // with 60 zero bytes in between.
    if (ftruncate(Descriptor(handle), at) != 0 || lseek(Descriptor(handle), at, SEEK_SET) < 0) {
        return StatusFromErrno(errno);
    }
    return QD_OK;
}

// On failure `*handle` keeps its old value, unlike in the trace file's open functions, which set
// it to QD_NO_FILE first.
QDStatus QDFileOpenAppendW(const char16_t* path, QDFileHandle* handle) {
    std::string narrow;
    const bool converted = NoThrow(false, [&] {
        return qdutf::Utf16ToUtf8(path, QDStrLenW(path), narrow, qdutf::OnInvalid::Fail);
    });
    if (!converted) return QD_E_FAIL;
    // A FIFO, a device or a directory at the name is refused without blocking,
    // and a symbolic link there is not followed.
    const int fd = OpenRegularFile(narrow.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644,
                                   false);
    if (fd < 0) return StatusFromErrno(errno);
    *handle = fd;
    return QD_OK;
}

QDStatus QDFileWrite(QDFileHandle handle, const void* bytes, uint32_t count) {
    return WriteAll(handle, bytes, count);
}

QDStatus QDFileGetSize(QDFileHandle handle, uint64_t* size) {
    struct stat info;
    if (handle == QD_NO_FILE || fstat(Descriptor(handle), &info) != 0) return QD_E_FAIL;
    *size = static_cast<uint64_t>(info.st_size);
    return QD_OK;
}

// The flock is advisory and covers the whole file: it holds back only those who also take it, and
// a second open of the file counts as another holder, even in the same process.
QDStatus QDFileLock(QDFileHandle handle) { return LockOperation(handle, LOCK_EX); }

QDStatus QDFileUnlock(QDFileHandle handle) { return LockOperation(handle, LOCK_UN); }

void QDFileClose(QDFileHandle handle) {
    if (handle != QD_NO_FILE) close(Descriptor(handle));
}

// Reaching the end of the file is not an error: the caller must compare `*read` with `count`. With
// 10 bytes in the file, offset 4 and count 8, the first pread gives 6, the next gives 0, and the
// result is QD_OK with `*read` 6. After an error `*read` still tells how many bytes arrived before
// it. pread leaves the handle's file offset alone.
QDStatus QDFileReadAt(QDFileHandle handle, uint64_t offset, void* bytes, uint32_t count, uint32_t* read) {
    *read = 0;
    char* next = static_cast<char*>(bytes);
    while (*read < count) {
        const ssize_t got = pread(Descriptor(handle), next + *read, count - *read, static_cast<off_t>(offset + *read));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return StatusFromErrno(errno);
        if (got == 0) break;
        *read += static_cast<uint32_t>(got);
    }
    return QD_OK;
}

// Needs a handle opened without O_APPEND, since Linux's pwrite otherwise appends whatever the
// offset. A failure can leave the first part of the bytes written.
QDStatus QDFileWriteAt(QDFileHandle handle, uint64_t offset, const void* bytes, uint32_t count) {
    const char* next = static_cast<const char*>(bytes);
    for (uint32_t done = 0; done < count;) {
        const ssize_t put = pwrite(Descriptor(handle), next + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        // A pwrite that writes nothing sets no errno, so it gets the general failure; going round
        // again could loop forever.
        if (put <= 0) return put < 0 ? StatusFromErrno(errno) : QD_E_FAIL;
        done += static_cast<uint32_t>(put);
    }
    return QD_OK;
}

// An inode number is unique only within its file system, so two files are the same only when both
// fields match. The pair stays the same when the file is renamed.
QDStatus QDFileGetIdentity(QDFileHandle handle, QDFileIdentity* identity) {
    struct stat info;
    if (handle == QD_NO_FILE || fstat(Descriptor(handle), &info) != 0) return QD_E_FAIL;
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return QD_OK;
}

// False also when either handle is QD_NO_FILE or cannot be queried, so an unknown owner never
// counts as a match.
bool QDFileSameOwner(QDFileHandle a, QDFileHandle b) {
    struct stat first, second;
    return a != QD_NO_FILE && b != QD_NO_FILE && fstat(Descriptor(a), &first) == 0 &&
           fstat(Descriptor(b), &second) == 0 && first.st_uid == second.st_uid;
}
