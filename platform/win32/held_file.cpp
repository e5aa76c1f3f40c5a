// Held file mappings on Windows. A file is held while a handle that does not
// share delete access is open on it: the creator's handle shares reading and
// writing only, a taker's reading only, and a taker asks for delete access,
// so it gets a sharing violation while anyone else holds the file. The system
// closes a dead process's handles, which lets the file go. No handle or
// mapping made here is inherited (null security attributes).
#include "disk_file.h"

namespace {
HANDLE HandleOf(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

constexpr QDHeldFile kNoHeldFile{QD_NO_FILE, 0, nullptr, 0};

// Reading, writing, and deleting through the handle when it is done with.
constexpr DWORD kHolderAccess = GENERIC_READ | GENERIC_WRITE | DELETE;

// Deletes the file when its last handle closes. A file with a mapped view or
// an open mapping cannot be deleted: those go first.
bool MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Writes `size` zero bytes, so that the file's blocks are allocated now: a
// store to a page that the file system cannot hold later faults in the host.
// Setting the end alone leaves a sparse file on some file systems (Wine's).
bool WriteZeros(HANDLE file, uint64_t size) {
    static const char kZeros[16384] = {};
    for (uint64_t done = 0; done < size;) {
        const DWORD chunk = static_cast<DWORD>(size - done < sizeof kZeros ? size - done : sizeof kZeros);
        DWORD written = 0;
        if (!WriteFile(file, kZeros, chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}
}  // namespace

QDStatus QDHeldFileCreate(const char* path, size_t size, QDHeldFile* held) {
    if (!held) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *held = kNoHeldFile;
    if (!path || size == 0) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = CreateFileA(path, kHolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              kQDOpenFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // CREATE_NEW reports a name that is taken as ERROR_FILE_EXISTS.
        return GetLastError() == ERROR_FILE_EXISTS ? QD_E_ALREADY_EXISTS : QDStatusFromLastError();
    }
    // A device name ("NUL") opens the device instead of creating a file.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        Refuse(file);
        return QD_E_ACCESS_DENIED;
    }
    const uint64_t length = size;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    if (WriteZeros(file, length) &&
        (mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(length >> 32),
                                      static_cast<DWORD>(length), nullptr)) &&
        (view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size))) {
        *held = QDHeldFile{reinterpret_cast<intptr_t>(file), reinterpret_cast<intptr_t>(mapping), view, size};
        return QD_OK;
    }
    const QDStatus status = QDStatusFromLastError();
    if (mapping) CloseHandle(mapping);
    MarkForDeletion(file);
    CloseHandle(file);
    return status;
}

// Deletes through the handle, so only this file goes, whatever the name
// refers to now; `removePath` only says that it should.
void QDHeldFileClose(QDHeldFile* held, const char* removePath) {
    if (!held || held->file == QD_NO_FILE) return;
    if (held->view) UnmapViewOfFile(held->view);
    if (held->mapping) CloseHandle(HandleOf(held->mapping));
    if (removePath) MarkForDeletion(HandleOf(held->file));
    CloseHandle(HandleOf(held->file));
    *held = kNoHeldFile;
}

// Windows has no fork, so nothing calls this there: it only empties `held`,
// closing, unmapping and deleting nothing.
void QDHeldFileForgetInForkChild(QDHeldFile* held) {
    if (held) *held = kNoHeldFile;
}

// The taker shares reading only: a second taker, which asks for writing and
// deleting, is refused, while QDHeldFileOpenToRead still reads the file.
QDStatus QDHeldFileTake(const char* path, QDFileHandle* handle) {
    if (!handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *handle = QD_NO_FILE;
    if (!path) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = CreateFileA(path, kHolderAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kQDOpenFlags, nullptr);
    if (file != INVALID_HANDLE_VALUE && !IsPlainDiskFile(file, true)) file = Refuse(file);
    if (file == INVALID_HANDLE_VALUE) return QDStatusFromLastError();  // held: ERROR_SHARING_VIOLATION
    *handle = reinterpret_cast<QDFileHandle>(file);
    return QD_OK;
}

// The taken handle has delete access; the file goes when it closes. Deleting
// through it removes this file only, whatever is at `path`.
QDStatus QDHeldFileRemove(const char* /*path*/, QDFileHandle handle) {
    if (handle == QD_NO_FILE) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    return MarkForDeletion(HandleOf(handle)) ? QD_OK : QDStatusFromLastError();
}

// Shares everything, so that it neither holds the file nor stops a holder.
QDStatus QDHeldFileOpenToRead(const char* path, QDFileHandle* handle) {
    if (!handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *handle = QD_NO_FILE;
    if (!path) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, kQDOpenFlags, nullptr);
    if (file != INVALID_HANDLE_VALUE && !IsPlainDiskFile(file, true)) file = Refuse(file);
    if (file == INVALID_HANDLE_VALUE) return QDStatusFromLastError();
    *handle = reinterpret_cast<QDFileHandle>(file);
    return QD_OK;
}
