// The library's own formatter behind QDFormatV: the conversions whose text the
// C standard defines, byte for byte what the platform's formatter writes for
// them. Each backend describes its formatter's choices in OwnFormatRules;
// a format with anything else is left to the platform's formatter whole.
#ifndef QD_OWN_FORMAT_H
#define QD_OWN_FORMAT_H

#include <cstdarg>
#include <cstddef>

// What the platform's formatter does where the C standard leaves it a choice,
// and where it differs from the standard.
struct OwnFormatRules {
    const char* nullText;          // %s of a null pointer
    bool nullTextWholeOrNothing;   // a precision below its length prints nothing (glibc), not a cut text
    const char* pointerPrefix;     // %p: written before the digits of a non-null pointer
    bool pointerUpperCase;         // %p: upper-case hexadecimal digits
    unsigned pointerMinDigits;     // %p: at least this many digits, zeros in front
    const char* nullPointerText;   // %p of a null pointer; null: written as the number 0
    bool fillsWholeBound;          // msvcrt: up to `capacity` characters, no terminator when full, -1 when cut
    bool zeroFlagWithPrecision;    // msvcrt: the 0 flag pads with zeros even when a precision is given
    bool alternateOctalOfZeroIsEmpty;  // msvcrt: %#.0o of 0 writes nothing (C: "0")
    bool cutCharIsPlatforms;       // msvcrt: a text cut in or after a %c is left to the platform
    bool c99Lengths;               // hh, z, j and t are formatted here (else left to the platform)
    bool microsoftLengths;         // I32 and I64 are formatted here
};

// Widths and precisions past this, written or taken with * (either sign), are
// left to the platform: msvcrt under Wine ends the process on a * precision of INT_MIN.
constexpr int kOwnFormatWidestField = 9999;

// Formats `format` with `args` into `buffer` of `capacity` bytes as the
// platform's formatter would, when the format holds only the library's own
// conversions: returns true and stores the formatter's result in `*result`.
// Otherwise (a null format too) returns false and leaves `args` unread; the
// bytes it may have written are the start of the platform's text, which the
// platform's formatter then writes over.
bool OwnFormatV(const OwnFormatRules& rules, char* buffer, size_t capacity, const char* format, va_list args,
                int* result);

// Each backend's (platform/<backend>/format.cpp): how its C library's
// formatter writes, and that formatter, for the formats left to it.
extern const OwnFormatRules kPlatformFormatRules;
int PlatformFormatV(char* buffer, size_t capacity, const char* format, va_list args);

#endif  // QD_OWN_FORMAT_H
