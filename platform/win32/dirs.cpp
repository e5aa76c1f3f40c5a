// Directories on Windows. Statuses are the HRESULT form of the Win32 error,
// so ERROR_ALREADY_EXISTS is QD_E_ALREADY_EXISTS and ERROR_ACCESS_DENIED
// QD_E_ACCESS_DENIED.
#include "win32_support.h"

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
