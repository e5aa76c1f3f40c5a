/*
 * Formats through the C library's vsnprintf, either into the caller's buffer or into a local one
 * returned as a string.
 */
#include "c_library_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

int CLibraryFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    return std::vsnprintf(buffer, capacity, format, args);
}

std::string CLibraryFormat(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = CLibraryFormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    EXPECT_TRUE(n >= 0 && static_cast<size_t>(n) < sizeof buffer) << format;
    // vsnprintf returns the uncut length, so a result of 5000 is clamped to the 4095 characters
    // stored.
    return n < 0 ? std::string() : std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}
