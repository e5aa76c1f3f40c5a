// The variadic form of the platform's formatter, the same on every platform.
#include "platform/qd_platform.h"

int QDFormat(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = QDFormatV(buffer, capacity, format, args);
    va_end(args);
    return result;
}
