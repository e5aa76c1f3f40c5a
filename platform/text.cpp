// String operations of the portability layer that are the same on every platform.
#include "platform/qd_platform.h"

#include <cstring>

namespace {
int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

// The result is the difference of the first unequal lowercased bytes: "ABC" against "abd" gives -1
// for a count of 3 and 0 for a count of 2.
int QDStrNICmpA(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Through unsigned char, bytes from 0x80 up stay positive and order after ASCII.
        int ca = LowerAscii(static_cast<unsigned char>(a[i]));
        int cb = LowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Both bytes are equal here, so both texts end together; going on would read past their
        // terminators.
        if (ca == 0) return 0;
    }
    return 0;
}

// The largest size_t serves as no limit, so the terminators end the comparison.
int QDStrICmpA(const char* a, const char* b) { return QDStrNICmpA(a, b, static_cast<size_t>(-1)); }

size_t QDStrLenA(const char* text) { return std::strlen(text); }

size_t QDStrLenW(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

uint16_t QDIsDigitA(int character) { return (character >= '0' && character <= '9') ? 1 : 0; }

char16_t* QDStrChrW(const char16_t* text, char16_t character) {
    for (;; ++text) {
        // Matching comes before the end test, so searching for 0 finds the terminator.
        if (*text == character) return const_cast<char16_t*>(text);
        if (*text == 0) return nullptr;
    }
}

char16_t* QDStrRChrW(const char16_t* text, char16_t character) {
    const char16_t* found = nullptr;
    for (;; ++text) {
        if (*text == character) found = text;
        if (*text == 0) return const_cast<char16_t*>(found);
    }
}

char16_t* QDStrCpyW(char16_t* destination, const char16_t* source) {
    // memmove: the source may be a tail of the destination's own buffer.
    std::memmove(destination, source, (QDStrLenW(source) + 1) * sizeof(char16_t));
    return destination;
}

// No size is passed: destination must already be terminated and have room for both texts and one
// terminator.
char16_t* QDStrCatW(char16_t* destination, const char16_t* source) {
    QDStrCpyW(destination + QDStrLenW(destination), source);
    return destination;
}
