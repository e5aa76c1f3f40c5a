// Helpers shared by the Windows backend: status forms and UTF-16 pointer casts.
#ifndef QD_WIN32_SUPPORT_H
#define QD_WIN32_SUPPORT_H

#include "platform/qd_platform.h"

#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is passed to Windows as is");

// HRESULT form of a Win32 error code (0 stays 0).
inline QDStatus QDStatusFromWin32(DWORD error) {
    return error == ERROR_SUCCESS ? QD_OK : (0x80070000u | (error & 0xFFFFu));
}

// Status of the thread's last error; a call that failed without setting one is E_FAIL.
inline QDStatus QDStatusFromLastError() {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? QD_E_FAIL : QDStatusFromWin32(error);
}

inline const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

#endif  // QD_WIN32_SUPPORT_H
