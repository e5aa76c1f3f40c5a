// A directory opened for clean-up on Linux: one descriptor, opened without
// following a link at its path, and every look and removal relative to it.
#include "errno_status.h"
#include "platform/qd_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

struct QDOpenedDirRecord {
    int fd;  // O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
};

namespace {
QDEntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return QDEntryKind::kFile;
    if (S_ISDIR(mode)) return QDEntryKind::kDirectory;
    if (S_ISLNK(mode)) return QDEntryKind::kLink;
    return QDEntryKind::kOther;
}

// `path` without its trailing separators (the root stays "/"): O_NOFOLLOW
// only refuses a link at the last component, which a trailing "/" resolves.
std::string WithoutTrailingSeparators(const char* path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return trimmed;
}
}  // namespace

QDStatus QDOpenedDirOpen(const char* path, QDOpenedDir* dir, QDEntryKind* found) {
    *dir = nullptr;
    if (found) *found = QDEntryKind::kDirectory;
    const std::string trimmed = WithoutTrailingSeparators(path);
    int fd;
    do {
        fd = open(trimmed.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        // A link is ELOOP, anything else that is not a directory ENOTDIR.
        if ((error == ELOOP || error == ENOTDIR) && lstat(trimmed.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            if (found) *found = KindOf(info.st_mode);
            return QD_E_ACCESS_DENIED;
        }
        return StatusFromErrno(error);
    }
    *dir = static_cast<QDOpenedDir>(QDMemAlloc(sizeof(QDOpenedDirRecord)));
    if (!*dir) {
        close(fd);
        return QD_E_FAIL;
    }
    (*dir)->fd = fd;
    return QD_OK;
}

void QDOpenedDirClose(QDOpenedDir dir) {
    if (!dir) return;
    close(dir->fd);
    QDMemFree(dir);
}

// Lists through a descriptor of its own, so that the directory's stays
// open, at its start, for the next listing.
QDStatus QDOpenedDirList(QDOpenedDir dir, bool (*visit)(const char* name, void* context), void* context) {
    const int listing = openat(dir->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return StatusFromErrno(errno);
    DIR* stream = fdopendir(listing);
    if (!stream) {
        const int error = errno;
        close(listing);
        return StatusFromErrno(error);
    }
    QDStatus status = QD_OK;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(stream);
        if (!entry) {
            if (errno != 0) status = StatusFromErrno(errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!visit(name, context)) break;
    }
    closedir(stream);
    return status;
}

QDStatus QDOpenedDirLook(QDOpenedDir dir, const char* name, QDEntryInfo* info) {
    struct stat entry;
    if (fstatat(dir->fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return StatusFromErrno(errno);
    *info = QDEntryInfo{KindOf(entry.st_mode), static_cast<uint32_t>(entry.st_nlink),
                        static_cast<int64_t>(entry.st_mtim.tv_sec),
                        {static_cast<uint64_t>(entry.st_dev), static_cast<uint64_t>(entry.st_ino)}};
    return QD_OK;
}

bool QDOpenedDirPathOf(QDOpenedDir dir, const char* name, char* path, size_t size) {
    const int length = std::snprintf(path, size, "/proc/self/fd/%d/%s", dir->fd, name);
    return length >= 0 && static_cast<size_t>(length) < size;
}

// unlinkat never follows a link and refuses a directory; the look just
// before it makes sure the name still is the file that was chosen.
QDStatus QDOpenedDirRemoveFile(QDOpenedDir dir, const char* name, const QDFileIdentity& expected) {
    struct stat entry;
    if (fstatat(dir->fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return StatusFromErrno(errno);
    if (!S_ISREG(entry.st_mode) || static_cast<uint64_t>(entry.st_dev) != expected.volume ||
        static_cast<uint64_t>(entry.st_ino) != expected.index) {
        return QD_E_NOT_FOUND;
    }
    return unlinkat(dir->fd, name, 0) == 0 ? QD_OK : StatusFromErrno(errno);
}
