// Files on Windows: the trace file and the event log's byte files. No handle opened here is inherited by child processes
// (null security attributes).
#include "win32_support.h"

namespace {
HANDLE HandleOf(QDFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Byte locks on Windows are mandatory: a lock on real data would fail other
// readers of the file. The locks are single bytes far beyond any data: the
// writers' lock of QDFileLock, and next to it the append lock that makes each
// QDFileWrite whole against the writes of other handles. Append-only handles
// append atomically on a local Windows disk, but not on every file system
// (not under Wine, for one).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;
constexpr DWORD kWritersLock = 0;
constexpr DWORD kAppendLock = 1;

OVERLAPPED LockByteAt(DWORD offsetLow) {
    OVERLAPPED range{};
    range.Offset = offsetLow;
    range.OffsetHigh = kLockOffsetHigh;
    return range;
}

// Exclusive and blocking.
bool LockByte(HANDLE file, DWORD offsetLow) {
    OVERLAPPED range = LockByteAt(offsetLow);
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range);
}

bool UnlockByte(HANDLE file, DWORD offsetLow) {
    OVERLAPPED range = LockByteAt(offsetLow);
    return UnlockFileEx(file, 0, 1, 0, &range);
}

QDStatus WriteAll(HANDLE file, const BYTE* next, uint32_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, next, count, &written, nullptr)) return QDStatusFromLastError();
        if (written == 0) return QD_E_FAIL;
        next += written;
        count -= written;
    }
    return QD_OK;
}

// Flags of the files opened here: a reparse point (symbolic link) at the last
// component of the name is opened itself, not followed, and then refused.
constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// True for a disk file that is neither a directory nor a reparse point and,
// with `singleLink`, has no second hard link; a device or a pipe is not a
// disk file (GetFileType). REQUIRES: `file` has FILE_READ_ATTRIBUTES access.
bool IsPlainDiskFile(HANDLE file, bool singleLink) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           (!singleLink || info.nNumberOfLinks == 1);
}

// Closes a file that may not be used; fails with ERROR_ACCESS_DENIED.
HANDLE Refuse(HANDLE file) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

// Opens `path` for writing and keeps it only if it is a plain disk file with
// a single link (a directory is refused by CreateFileA itself already);
// emptied unless `append`, and only after those checks. Appending handles
// have append-only access, so every write lands at the end.
HANDLE OpenTraceHandle(const char* path, bool append) {
    // FILE_READ_ATTRIBUTES: GetFileInformationByHandle needs it.
    DWORD access = FILE_READ_ATTRIBUTES | (append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE);
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, kOpenFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    if (IsPlainDiskFile(file, true) && (append || SetEndOfFile(file))) return file;
    return Refuse(file);
}
}  // namespace

QDStatus QDTraceFileOpen(const char* path, int append, QDFileHandle* handle) {
    if (!path || !handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = OpenTraceHandle(path, append != 0);
    *handle = file == INVALID_HANDLE_VALUE ? QD_NO_FILE : reinterpret_cast<QDFileHandle>(file);
    return file == INVALID_HANDLE_VALUE ? QDStatusFromLastError() : QD_OK;
}

// The trace file has a single writer at a time (the process's own sink).
QDStatus QDTraceFileWrite(QDFileHandle handle, const void* bytes, uint32_t count) {
    if (handle == QD_NO_FILE || (!bytes && count != 0)) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    return WriteAll(HandleOf(handle), static_cast<const BYTE*>(bytes), count);
}

// Read access is there only because LockFileEx requires it; writes always
// append because the handle lacks FILE_WRITE_DATA. Only a plain disk file is
// used; it may have more than one link.
QDStatus QDFileOpenAppendW(const char16_t* path, QDFileHandle* handle) {
    if (!path || !handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *handle = QD_NO_FILE;
    HANDLE file = CreateFileW(AsWide(path),
                              FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, kOpenFlags, nullptr);
    if (file != INVALID_HANDLE_VALUE && !IsPlainDiskFile(file, false)) file = Refuse(file);
    if (file == INVALID_HANDLE_VALUE) return QDStatusFromLastError();
    *handle = reinterpret_cast<QDFileHandle>(file);
    return QD_OK;
}

// Blocks while another handle appends, so the bytes stay together.
QDStatus QDFileWrite(QDFileHandle handle, const void* bytes, uint32_t count) {
    if (handle == QD_NO_FILE || (!bytes && count != 0)) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    if (count == 0) return QD_OK;
    HANDLE file = HandleOf(handle);
    if (!LockByte(file, kAppendLock)) return QDStatusFromLastError();
    QDStatus status = WriteAll(file, static_cast<const BYTE*>(bytes), count);
    UnlockByte(file, kAppendLock);
    return status;
}

QDStatus QDFileGetSize(QDFileHandle handle, uint64_t* size) {
    if (handle == QD_NO_FILE || !size) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    LARGE_INTEGER length;
    if (!GetFileSizeEx(HandleOf(handle), &length)) return QDStatusFromLastError();
    *size = static_cast<uint64_t>(length.QuadPart);
    return QD_OK;
}

// Blocks until this handle holds the writers' lock exclusively.
QDStatus QDFileLock(QDFileHandle handle) {
    if (handle == QD_NO_FILE) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    return LockByte(HandleOf(handle), kWritersLock) ? QD_OK : QDStatusFromLastError();
}

QDStatus QDFileUnlock(QDFileHandle handle) {
    if (handle == QD_NO_FILE) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    return UnlockByte(HandleOf(handle), kWritersLock) ? QD_OK : QDStatusFromLastError();
}

void QDFileClose(QDFileHandle handle) {
    if (handle != QD_NO_FILE) CloseHandle(HandleOf(handle));
}
