// Files on Windows: the trace file and the event log's byte files. No handle opened here is inherited by child processes
// (null security attributes).
#include "disk_file.h"

#include <aclapi.h>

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

// Opens `path` for writing and keeps it only if it is a plain disk file with
// a single link (a directory is refused by CreateFileA itself already);
// emptied unless `append`, and only after those checks. Appending handles
// have append-only access, so every write lands at the end. `disposition`:
// OPEN_ALWAYS creates a missing file, OPEN_EXISTING does not.
HANDLE OpenTraceHandle(const char* path, bool append, DWORD disposition = OPEN_ALWAYS) {
    // FILE_READ_ATTRIBUTES: GetFileInformationByHandle needs it.
    // READ_CONTROL: QDFileSameOwner reads its owner.
    DWORD access = FILE_READ_ATTRIBUTES | READ_CONTROL | (append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE);
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, disposition, kQDOpenFlags, nullptr);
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

// A writer's handle is the hold: an open that does not share writing meets it.
bool QDTraceFileInUse(const char* path) {
    if (!path) return false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              kQDOpenFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

QDStatus QDTraceFileOpenExisting(const char* path, QDFileHandle* handle) {
    if (!path || !handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = OpenTraceHandle(path, true, OPEN_EXISTING);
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
// An appending handle cannot set the end of its file: a handle of its own does.
QDStatus QDTraceFileCut(const char* path, QDFileHandle handle, uint64_t size) {
    if (!path || handle == QD_NO_FILE) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return QDStatusFromLastError();
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool cut = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!cut) return QDStatusFromLastError();
    SetFilePointerEx(HandleOf(handle), at, nullptr, FILE_BEGIN);  // an emptied file's handle writes there
    return QD_OK;
}

QDStatus QDFileOpenAppendW(const char16_t* path, QDFileHandle* handle) {
    if (!path || !handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *handle = QD_NO_FILE;
    HANDLE file = CreateFileW(AsWide(path),
                              FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, kQDOpenFlags, nullptr);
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

namespace {
// An OVERLAPPED that only carries a file offset: the handles are synchronous,
// so ReadFile and WriteFile still complete before they return.
OVERLAPPED AtOffset(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}
}  // namespace

QDStatus QDFileReadAt(QDFileHandle handle, uint64_t offset, void* bytes, uint32_t count, uint32_t* read) {
    if (!read) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *read = 0;
    if (handle == QD_NO_FILE || (!bytes && count != 0)) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    BYTE* next = static_cast<BYTE*>(bytes);
    while (*read < count) {
        OVERLAPPED at = AtOffset(offset + *read);
        DWORD got = 0;
        if (!ReadFile(HandleOf(handle), next + *read, count - *read, &got, &at)) {
            // A read that starts at or beyond the end fails with this error.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return QDStatusFromLastError();
        }
        if (got == 0) break;
        *read += got;
    }
    return QD_OK;
}

QDStatus QDFileWriteAt(QDFileHandle handle, uint64_t offset, const void* bytes, uint32_t count) {
    if (handle == QD_NO_FILE || (!bytes && count != 0)) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    const BYTE* next = static_cast<const BYTE*>(bytes);
    for (uint32_t done = 0; done < count;) {
        OVERLAPPED at = AtOffset(offset + done);
        DWORD put = 0;
        if (!WriteFile(HandleOf(handle), next + done, count - done, &put, &at)) return QDStatusFromLastError();
        if (put == 0) return QD_E_FAIL;
        done += put;
    }
    return QD_OK;
}

// REQUIRES: the handle has FILE_READ_ATTRIBUTES access, which every handle
// opened here has.
QDStatus QDFileGetIdentity(QDFileHandle handle, QDFileIdentity* identity) {
    if (handle == QD_NO_FILE || !identity) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(HandleOf(handle), &info)) return QDStatusFromLastError();
    identity->volume = info.dwVolumeSerialNumber;
    identity->index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return QD_OK;
}

namespace {
// The owner's SID of an open file, in `buffer`; null when it cannot be read.
// REQUIRES: `file` has READ_CONTROL access.
PSID OwnerOf(HANDLE file, PSECURITY_DESCRIPTOR* descriptor) {
    PSID owner = nullptr;
    *descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        descriptor) != ERROR_SUCCESS) {
        return nullptr;
    }
    return owner;
}
}  // namespace

bool QDFileSameOwner(QDFileHandle a, QDFileHandle b) {
    if (a == QD_NO_FILE || b == QD_NO_FILE) return false;
    PSECURITY_DESCRIPTOR first = nullptr, second = nullptr;
    const PSID firstOwner = OwnerOf(HandleOf(a), &first);
    const PSID secondOwner = OwnerOf(HandleOf(b), &second);
    const bool same = firstOwner && secondOwner && EqualSid(firstOwner, secondOwner);
    LocalFree(first);
    LocalFree(second);
    return same;
}
