// Messages are formatted by the C library, as the host's own printf would.
#include "platform/qd_platform.h"

int QDFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    return std::vsnprintf(buffer, capacity, format, args);
}
