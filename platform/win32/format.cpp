// msvcrt.dll's _vsnprintf, the formatter Windows hosts write their formats
// for (%I64d, %S, three-digit exponents, upper-case %p), never the
// toolchain's own C99 formatter that <cstdio> would pick; and how it writes
// what the C standard leaves to it, and where it differs from the standard
// (each checked against msvcrt's _vsnprintf).
#include "platform/own_format.h"

#include <stdio.h>

extern const OwnFormatRules kPlatformFormatRules = {
    "(null)",            // nullText
    false,               // nullTextWholeOrNothing: %.3s of null is "(nu"
    "",                  // pointerPrefix
    true,                // pointerUpperCase
    2 * sizeof(void*),   // pointerMinDigits: 0053D120
    nullptr,             // nullPointerText: null is 00000000
    true,                // fillsWholeBound: capacity characters without a terminator, -1 when cut
    true,                // zeroFlagWithPrecision: %08.3d of -5 is -0000005
    true,                // alternateOctalOfZeroIsEmpty
    true,                // cutCharIsPlatforms: Wine's msvcrt counts a %c cut by the bound as nothing, not -1
    // msvcrt.dll predates hh, z, j and t: what it makes of them is its own, so
    // formats with them go to it whole.
    false,               // c99Lengths
    true,                // microsoftLengths
};

int PlatformFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    return ::_vsnprintf(buffer, capacity, format, args);
}
