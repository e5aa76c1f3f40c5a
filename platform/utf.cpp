/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and appending it in the
 * other encoding. Results are added to the caller's string without clearing it, so a failed call
 * leaves there what preceded the bad input. The count sets the length, so a zero inside the text
 * is converted like other characters.
 */
#include "utf.h"

#include <cstdint>

namespace qdutf {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the top bits give 3, the low six give 0x29.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The remaining 20 bits split into two tens: U+1F600 leaves 0xF600, giving D83D DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

bool Utf16ToUtf8(const char16_t* text, size_t count, std::string& out, OnInvalid mode) {
    for (size_t i = 0; i < count; ++i) {
        char16_t u = text[i];
        char32_t cp = u;
        // A high surrogate as the last unit has no partner to read and is handled as unpaired
        // below.
        if (IsHigh(u) && i + 1 < count && IsLow(text[i + 1])) {
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            if (mode == OnInvalid::Fail) return false;
            cp = kReplacement;
        }
        AppendUtf8(cp, out);
    }
    return true;
}

bool Utf8ToUtf16(const char* text, size_t count, std::u16string& out, OnInvalid mode) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < count) {
        unsigned char b = s[i];
        size_t need;
        char32_t cp, min;
        if (b < 0x80) { need = 0; cp = b; min = 0; }
        else if ((b & 0xE0) == 0xC0) { need = 1; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { need = 2; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { need = 3; cp = b & 0x07; min = 0x10000; }
        else { need = SIZE_MAX; cp = 0; min = 0; }
        // The lead byte and its continuation bytes must all lie within count, so a sequence cut
        // off at the end is invalid and nothing past it is read.
        bool ok = need != SIZE_MAX && count - i > need;
        size_t used = 1;
        if (ok) {
            for (size_t k = 1; k <= need; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) { ok = false; used = k; break; }
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
            if (ok) {
                used = need + 1;
                // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates
                // and values above 0x10FFFF are refused too.
                ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
            }
        }
        if (!ok) {
            if (mode == OnInvalid::Fail) return false;
            cp = kReplacement;
            // Decoding resumes at the very next byte, so a valid character after a broken sequence
            // survives: E2 82 41 gives U+FFFD twice, then "A".
            used = 1;  // one replacement for each byte that is not part of a character
        }
        AppendUtf16(cp, out);
        i += used;
    }
    return true;
}

}  // namespace qdutf
