/*
 * Formats text with msvcrt.dll's own _vsnprintf, so expected strings follow that library's rules.
 * CLibraryFormat collects the arguments and passes them to CLibraryFormatV, which reports a
 * missing function as a test failure.
 */
#include "c_library_format.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>

namespace {
using MsvcrtVsnprintf = int(__cdecl*)(char* buffer, size_t count, const char* format, va_list args);

// msvcrt.dll's own function, whatever the toolchain's headers map the name to.
MsvcrtVsnprintf MsvcrtFormatter() {
    static const MsvcrtVsnprintf formatter = reinterpret_cast<MsvcrtVsnprintf>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "_vsnprintf")));
    return formatter;
}
}  // namespace

int CLibraryFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    MsvcrtVsnprintf formatter = MsvcrtFormatter();
    if (!formatter) {
        ADD_FAILURE() << "msvcrt.dll has no _vsnprintf";
        return -1;
    }
    return formatter(buffer, capacity, format, args);
}

std::string CLibraryFormat(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = CLibraryFormatV(buffer, sizeof buffer - 1, format, args);  // cut texts fail below
    va_end(args);
    EXPECT_GE(n, 0) << format;
    // Built from the count, since _vsnprintf writes no terminator when the text fills all 4095
    // characters it was given.
    return n < 0 ? std::string() : std::string(buffer, n);
}
