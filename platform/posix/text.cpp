// Narrow text is UTF-8 on Linux; conversions are exact or fail, except the
// replacing one for texts that are only shown.
#include "platform/qd_platform.h"
#include "no_throw.h"
#include "utf.h"

#include <cstring>
#include <string>

namespace {
// The text is built in a string first, so destination receives either the whole conversion or just
// a terminator. A bound of 0 or 1 byte has no room even for that and leaves destination untouched.
int Utf8ToBoundedUtf16(char16_t* destination, const char* source, uint32_t bound, qdutf::OnInvalid mode) {
    if (bound < sizeof(char16_t)) return 0;
    std::u16string wide;
    bool ok = NoThrow(false, [&] { return qdutf::Utf8ToUtf16(source, std::strlen(source), wide, mode); });
    // The bound is in bytes and the terminator counts: five units need 12 bytes, so a bound of 11
    // fails.
    if (!ok || (wide.size() + 1) * sizeof(char16_t) > bound) {
        destination[0] = 0;
        return 0;
    }
    std::memcpy(destination, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return 1;
}
}  // namespace

int QDAnsiToUnicode(char16_t* destination, const char* source, uint32_t bound) {
    return Utf8ToBoundedUtf16(destination, source, bound, qdutf::OnInvalid::Fail);
}

int QDAnsiToUnicodeReplacing(char16_t* destination, const char* source, uint32_t bound) {
    return Utf8ToBoundedUtf16(destination, source, bound, qdutf::OnInvalid::Replace);
}

int QDUnicodeToAnsi(char* destination, const char16_t* source, uint32_t bound) {
    if (bound < 1) return 0;
    std::string narrow;
    bool ok = NoThrow(false, [&] {
        // An unpaired surrogate fails the conversion.
        return qdutf::Utf16ToUtf8(source, QDStrLenW(source), narrow, qdutf::OnInvalid::Fail);
    });
    // Sizes are UTF-8 bytes, not characters: U+00E9 alone takes two and needs a bound of 3.
    if (!ok || narrow.size() + 1 > bound) {
        destination[0] = 0;
        return 0;
    }
    std::memcpy(destination, narrow.c_str(), narrow.size() + 1);
    return 1;
}
