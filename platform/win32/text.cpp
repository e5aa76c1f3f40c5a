// Narrow text is the ANSI code page (CP_ACP). A conversion succeeds only when
// every character converts exactly and the whole text with its terminator
// fits in `bound` bytes; otherwise the destination is left empty. The
// replacing conversion lets Windows replace what does not convert instead.
#include "win32_support.h"

#include <climits>

namespace {
int ClampToInt(uint32_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// UTF-8 as the ANSI code page takes no best-fit flag and no default character.
bool AnsiIsUtf8() { return GetACP() == CP_UTF8; }

// `flags` 0 lets Windows replace bytes that are not valid in the code page.
int AnsiToBoundedWide(char16_t* destination, const char* source, uint32_t bound, DWORD flags) {
    int capacity = ClampToInt(bound / sizeof(char16_t));
    if (!destination || capacity == 0) return 0;
    int written = source ? MultiByteToWideChar(CP_ACP, flags, source, -1, AsWide(destination), capacity) : 0;
    if (written == 0) destination[0] = 0;
    return written != 0;
}
}  // namespace

// Bytes that are not valid in the code page fail the conversion.
int QDAnsiToUnicode(char16_t* destination, const char* source, uint32_t bound) {
    return AnsiToBoundedWide(destination, source, bound, MB_ERR_INVALID_CHARS);
}

int QDAnsiToUnicodeReplacing(char16_t* destination, const char* source, uint32_t bound) {
    return AnsiToBoundedWide(destination, source, bound, 0);
}

// Characters the code page cannot show (no best-fit substitutes, no default
// character) and unpaired surrogates fail the conversion.
int QDUnicodeToAnsi(char* destination, const char16_t* source, uint32_t bound) {
    int capacity = ClampToInt(bound);
    if (!destination || capacity == 0) return 0;
    int written = 0;
    if (source) {
        bool utf8 = AnsiIsUtf8();
        BOOL usedDefault = FALSE;
        written = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                      AsWide(source), -1, destination, capacity, nullptr,
                                      utf8 ? nullptr : &usedDefault);
        if (usedDefault) written = 0;
    }
    if (written == 0) destination[0] = 0;
    return written != 0;
}
