// Process and host information on Windows.
#include "win32_support.h"

uint32_t QDProcessGetID() { return GetCurrentProcessId(); }

// Only the calling process is served: the name is the file name of its
// executable, extension included, converted to the ANSI code page. It fails
// with QD_E_MORE_DATA rather than cut the name to `size` bytes.
QDStatus QDProcessGetName(uint32_t pid, char* buffer, uint32_t size) {
    if (!buffer || size == 0 || pid != GetCurrentProcessId())
        return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    buffer[0] = 0;
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    if (length == 0) return QDStatusFromLastError();
    if (length >= ARRAYSIZE(path)) return QDStatusFromWin32(ERROR_INSUFFICIENT_BUFFER);
    const wchar_t* name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    return QDUnicodeToAnsi(buffer, reinterpret_cast<const char16_t*>(name), size) ? QD_OK
                                                                                  : QD_E_MORE_DATA;
}

void QDModuleSetInitialized(const void* /*module*/, int /*initialized*/) {
    // The layer keeps no per-module state: the announcement has no effect.
}

// The computer's NetBIOS name; fails when it does not fit in `capacity`
// characters with its terminator.
QDStatus QDGetHostName(char16_t* buffer, uint32_t capacity) {
    if (!buffer || capacity == 0) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    DWORD length = capacity;
    if (GetComputerNameW(AsWide(buffer), &length)) return QD_OK;
    buffer[0] = 0;
    return QDStatusFromLastError();
}
