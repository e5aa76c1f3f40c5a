// Messages are formatted by msvcrt.dll, the C library that Windows hosts
// write their formats for (%I64d, %S, three-digit exponents, upper-case %p),
// not by the toolchain's own C99 formatter that <cstdio> would pick.
#include "platform/qd_platform.h"

#include <stdio.h>

int QDFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    return ::_vsnprintf(buffer, capacity, format, args);
}
