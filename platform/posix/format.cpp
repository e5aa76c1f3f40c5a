// The C library's vsnprintf (glibc), as the host's own printf formats, and
// how it writes what the C standard leaves to it.
#include "platform/own_format.h"

#include <cstdio>

extern const OwnFormatRules kPlatformFormatRules = {
    "(null)",            // nullText
    true,                // nullTextWholeOrNothing: %.3s of null is ""
    "0x",                // pointerPrefix
    false,               // pointerUpperCase
    1,                   // pointerMinDigits
    "(nil)",             // nullPointerText
    false,               // fillsWholeBound: at most capacity - 1 characters and a terminator
    false,               // zeroFlagWithPrecision
    false,               // alternateOctalOfZeroIsEmpty
    false,               // cutCharIsPlatforms
    true,                // c99Lengths
    false,               // microsoftLengths: I is glibc's flag for locale digits
};

int PlatformFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    return std::vsnprintf(buffer, capacity, format, args);
}
