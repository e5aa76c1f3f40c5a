// Process and host information on Windows.
#include "win32_support.h"

uint32_t QDProcessGetID() { return GetCurrentProcessId(); }

// The name is converted to the ANSI code page; the path is read into a buffer
// of MAX_PATH * 4 units.
QDStatus QDProcessGetName(uint32_t pid, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return QD_E_INVALID_ARG;
    buffer[0] = 0;
    if (pid != GetCurrentProcessId()) return QD_E_INVALID_ARG;
    char16_t name[MAX_PATH * 4];
    const QDStatus status = QDProcessGetNameW(name, ARRAYSIZE(name));
    if (status != QD_OK) return status;
    return QDUnicodeToAnsi(buffer, name, size) ? QD_OK : QD_E_MORE_DATA;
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

// Session 0 is where services run.
QDStatus QDProcessIsInteractive(bool* interactive) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return QD_E_FAIL;
    *interactive = session != 0;
    return QD_OK;
}
