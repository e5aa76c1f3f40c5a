// Wide forms of the ASCII scratch paths the Windows tests use.
#ifndef ZURUREDU_WIN32_TEST_PATHS_H
#define ZURUREDU_WIN32_TEST_PATHS_H

#include "platform/qd_platform.h"  // before <windows.h>, whose macros clash with its names

#include <windows.h>

#include <string>

inline std::wstring WidePath(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

inline const char16_t* AsU16(const std::wstring& text) {
    return reinterpret_cast<const char16_t*>(text.c_str());
}

#endif  // ZURUREDU_WIN32_TEST_PATHS_H
