// The platform's own C library formatter, called directly: the oracle of the
// tests that check formatted trace text (Linux: vsnprintf; Windows: _vsnprintf
// of msvcrt.dll, looked up in that DLL at run time).
#ifndef ZURUREDU_C_LIBRARY_FORMAT_H
#define ZURUREDU_C_LIBRARY_FORMAT_H

#include <cstdarg>
#include <cstddef>
#include <string>

// The whole text of `format` (at most 4,095 characters; a longer one fails the test).
std::string CLibraryFormat(const char* format, ...);

// The formatter itself with its own cut and result, imported as the library
// imports it: glibc's vsnprintf, msvcrt.dll's _vsnprintf.
int CLibraryFormatV(char* buffer, size_t capacity, const char* format, va_list args);

#endif  // ZURUREDU_C_LIBRARY_FORMAT_H
