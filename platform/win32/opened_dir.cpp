// A directory opened for clean-up on Windows. Win32 has no calls relative to
// a directory handle, so the handle pins the directory instead: it does not
// share deletion, so nobody can rename or remove the directory while it is
// open, and its path keeps naming it. Each name in it is opened itself
// (FILE_FLAG_OPEN_REPARSE_POINT: a link is never followed), looked at and
// deleted through that handle.
#include "disk_file.h"

#include <cstdio>
#include <cstring>

struct QDOpenedDirRecord {
    HANDLE handle;  // FILE_LIST_DIRECTORY, shared for reading and writing only
    char* path;     // without its trailing separators (QDMemAlloc'd)
};

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// FILETIME counts 100 ns from 1601-01-01; 11,644,473,600 s lie before 1970.
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

int64_t UnixSeconds(const FILETIME& time) {
    const int64_t units = static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return units / kFileTimeUnitsPerSecond - kSecondsFrom1601To1970;
}

QDEntryKind KindOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return QDEntryKind::kLink;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return QDEntryKind::kDirectory;
    return GetFileType(file) == FILE_TYPE_DISK ? QDEntryKind::kFile : QDEntryKind::kOther;
}

QDFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// "<directory>\<name>" in a QDMemAlloc'd block; null without memory.
char* EntryPath(QDOpenedDir dir, const char* name) {
    const size_t size = std::strlen(dir->path) + 1 + std::strlen(name) + 1;
    char* path = static_cast<char*>(QDMemAlloc(size));
    if (path && !QDOpenedDirPathOf(dir, name, path, size)) {
        QDMemFree(path);
        return nullptr;
    }
    return path;
}

// Opens `name` in `dir` itself, never what a reparse point there refers to;
// a directory too (backup semantics) when `directories`.
HANDLE OpenEntry(QDOpenedDir dir, const char* name, DWORD access, DWORD share, bool directories) {
    char* path = EntryPath(dir, name);
    if (!path) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileA(path, access, share, nullptr, OPEN_EXISTING,
                              kQDOpenFlags | (directories ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
    QDMemFree(path);
    return file;
}
}  // namespace

QDStatus QDOpenedDirOpen(const char* path, QDOpenedDir* dir, QDEntryKind* found) {
    *dir = nullptr;
    if (found) *found = QDEntryKind::kDirectory;
    size_t length = std::strlen(path);
    const size_t keep = length >= 2 && path[1] == ':' ? 3 : 1;  // "C:\" and "\" stay whole
    while (length > keep && IsSeparator(path[length - 1])) --length;
    char* trimmed = static_cast<char*>(QDMemAlloc(length + 1));
    if (!trimmed) return QDStatusFromWin32(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(trimmed, path, length);
    trimmed[length] = 0;
    HANDLE handle = CreateFileA(trimmed, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    QDStatus status = QD_OK;
    if (handle == INVALID_HANDLE_VALUE) {
        status = QDStatusFromLastError();
    } else if (!GetFileInformationByHandle(handle, &info)) {
        status = QDStatusFromLastError();
    } else if (KindOf(handle, info) != QDEntryKind::kDirectory) {
        if (found) *found = KindOf(handle, info);
        status = QD_E_ACCESS_DENIED;
    }
    if (status != QD_OK || !(*dir = static_cast<QDOpenedDir>(QDMemAlloc(sizeof(QDOpenedDirRecord))))) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        QDMemFree(trimmed);
        return status != QD_OK ? status : QDStatusFromWin32(ERROR_NOT_ENOUGH_MEMORY);
    }
    **dir = QDOpenedDirRecord{handle, trimmed};
    return QD_OK;
}

void QDOpenedDirClose(QDOpenedDir dir) {
    if (!dir) return;
    CloseHandle(dir->handle);
    QDMemFree(dir->path);
    QDMemFree(dir);
}

// By its path, which the open handle keeps naming this directory.
QDStatus QDOpenedDirList(QDOpenedDir dir, bool (*visit)(const char* name, void* context), void* context) {
    return QDDirListA(dir->path, visit, context);
}

QDStatus QDOpenedDirLook(QDOpenedDir dir, const char* name, QDEntryInfo* info) {
    HANDLE entry = OpenEntry(dir, name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             true);
    if (entry == INVALID_HANDLE_VALUE) return QDStatusFromLastError();
    BY_HANDLE_FILE_INFORMATION about;
    QDStatus status = QD_OK;
    if (!GetFileInformationByHandle(entry, &about)) {
        status = QDStatusFromLastError();
    } else {
        *info = QDEntryInfo{KindOf(entry, about), about.nNumberOfLinks, UnixSeconds(about.ftLastWriteTime),
                            IdentityOf(about)};
    }
    CloseHandle(entry);
    return status;
}

bool QDOpenedDirPathOf(QDOpenedDir dir, const char* name, char* path, size_t size) {
    const int length = std::snprintf(path, size, "%s\\%s", dir->path, name);
    return length >= 0 && static_cast<size_t>(length) < size;
}

// The handle asks for deletion and shares no writing: while a process has
// the file open for writing the open fails (QD_E_SHARING), and while the
// handle is open no process can start writing it.
QDStatus QDOpenedDirRemoveFile(QDOpenedDir dir, const char* name, const QDFileIdentity& expected) {
    HANDLE file = OpenEntry(dir, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, false);
    if (file == INVALID_HANDLE_VALUE) return QDStatusFromLastError();
    BY_HANDLE_FILE_INFORMATION info;
    QDStatus status = QD_OK;
    if (!GetFileInformationByHandle(file, &info)) {
        status = QDStatusFromLastError();
    } else if (KindOf(file, info) != QDEntryKind::kFile || IdentityOf(info).volume != expected.volume ||
               IdentityOf(info).index != expected.index) {
        status = QD_E_NOT_FOUND;
    } else {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
            status = QDStatusFromLastError();
        }
    }
    CloseHandle(file);
    return status;
}
