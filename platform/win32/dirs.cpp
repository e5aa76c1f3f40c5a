// Directories on Windows. Statuses are the HRESULT form of the Win32 error,
// so ERROR_ALREADY_EXISTS is QD_E_ALREADY_EXISTS and ERROR_ACCESS_DENIED
// QD_E_ACCESS_DENIED.
#include "win32_support.h"

#include <cstring>

namespace {
// Nothing is held open for a probed directory: the handle only says "exists".
char g_directoryToken;
}  // namespace

QDStatus QDDirOpen(const char16_t* path, QDDirHandle* handle) {
    if (!path || !handle) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    *handle = nullptr;
    DWORD attributes = GetFileAttributesW(AsWide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return QDStatusFromLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return QDStatusFromWin32(ERROR_DIRECTORY);
    *handle = &g_directoryToken;
    return QD_OK;
}

void QDDirClose(QDDirHandle /*handle*/) {}

// `mode` has no meaning on Windows: the directory inherits its parent's access rules.
QDStatus QDDirCreate(const char16_t* path, uint32_t /*mode*/) {
    if (!path) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    return CreateDirectoryW(AsWide(path), nullptr) ? QD_OK : QDStatusFromLastError();
}

namespace {
bool IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

// Lists "<path>\*". A missing directory is QD_E_NOT_FOUND, as a missing file
// is; a directory with no entry at all (a drive's root may have none) is empty.
QDStatus QDDirListA(const char* path, bool (*visit)(const char* name, void* context), void* context) {
    if (!path || !*path || !visit) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    const size_t length = strlen(path);
    const bool separator = path[length - 1] == '\\' || path[length - 1] == '/';
    char* pattern = static_cast<char*>(QDMemAlloc(length + 3));
    if (!pattern) return QDStatusFromWin32(ERROR_NOT_ENOUGH_MEMORY);
    memcpy(pattern, path, length);
    memcpy(pattern + length, separator ? "*" : "\\*", separator ? 2 : 3);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    const DWORD firstError = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    QDMemFree(pattern);
    if (search == INVALID_HANDLE_VALUE) {
        if (firstError == ERROR_FILE_NOT_FOUND && IsDirectory(path)) return QD_OK;
        if (firstError == ERROR_FILE_NOT_FOUND || firstError == ERROR_PATH_NOT_FOUND) return QD_E_NOT_FOUND;
        return firstError == ERROR_SUCCESS ? QD_E_FAIL : QDStatusFromWin32(firstError);
    }
    QDStatus status = QD_OK;
    for (;;) {
        const char* name = entry.cFileName;
        const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
        if (!dots && !visit(name, context)) break;
        if (!FindNextFileA(search, &entry)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) status = QDStatusFromLastError();
            break;
        }
    }
    FindClose(search);
    return status;
}

uint32_t QDSystemLogDirectoryW(char16_t* buffer, uint32_t size) { return GetWindowsDirectoryW(AsWide(buffer), size); }
