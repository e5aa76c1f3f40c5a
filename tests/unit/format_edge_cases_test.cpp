// QDFormatV on the edge cases of the library's own conversions and on formats
// it leaves to the platform: at every bound from 0 to past the text, the same
// bytes and result as the platform's own formatter (c_library_format.h); where
// the C standard fixes the text, that text too.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cstdarg>
#include <cstring>
#include <string>

#include "c_library_format.h"
#include "platform/own_format.h"
#include "platform/qd_platform.h"

namespace {

constexpr size_t kBufferSize = 16384;
constexpr size_t kGuard = 16;  // bytes past the bound that must stay as they were
constexpr unsigned char kUntouched = 0xA5;

int Ours(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = QDFormatV(buffer, capacity, format, args);
    va_end(args);
    return result;
}

int Platform(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = CLibraryFormatV(buffer, capacity, format, args);
    va_end(args);
    return result;
}

// The library's own formatter itself: whether it takes the format, with its bytes and result.
bool OwnFormatter(char* buffer, size_t capacity, int* result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool own = OwnFormatV(kPlatformFormatRules, buffer, capacity, format, args, result);
    va_end(args);
    return own;
}

unsigned char g_ours[kBufferSize + kGuard];
unsigned char g_own[kBufferSize + kGuard];
unsigned char g_platform[kBufferSize + kGuard];

// `format` with `args` at every bound up to past its text: what QDFormatV
// writes and returns, and for a format of its own (`own`) what the library's
// formatter itself does, is what the platform's formatter does. `text`, when
// not null, is the whole text the C standard gives.
template <typename... Args>
void ExpectAsPlatform(const char* name, bool own, const char* text, const char* format, Args... args) {
    SCOPED_TRACE(name);
    int ignored;
    EXPECT_EQ(OwnFormatter(reinterpret_cast<char*>(g_own), kBufferSize, &ignored, format, args...), own) << format;
    const int length = Platform(reinterpret_cast<char*>(g_platform), kBufferSize, format, args...);
    if (text) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(g_platform), length < 0 ? 0 : length), text);
    }
    // A text that fails or does not fit the buffer (msvcrt: -1) is compared at
    // its first bounds; a long one at every bound near its ends, every 61st between.
    const size_t last = length < 0 ? 64 : std::min(static_cast<size_t>(length), kBufferSize - 2) + 2;
    for (size_t capacity = 0; capacity <= last; capacity += capacity < 64 || capacity + 64 > last ? 1 : 61) {
        const size_t checked = capacity + kGuard;
        std::memset(g_ours, kUntouched, checked);
        std::memset(g_own, kUntouched, checked);
        std::memset(g_platform, kUntouched, checked);
        const int ours = Ours(reinterpret_cast<char*>(g_ours), capacity, format, args...);
        const int platform = Platform(reinterpret_cast<char*>(g_platform), capacity, format, args...);
        ASSERT_EQ(ours, platform) << format << " capacity " << capacity;
        ASSERT_EQ(std::memcmp(g_ours, g_platform, checked), 0) << format << " capacity " << capacity;
        if (!own) continue;
        int direct = 0;
        if (OwnFormatter(reinterpret_cast<char*>(g_own), capacity, &direct, format, args...)) {
            ASSERT_EQ(direct, platform) << format << " capacity " << capacity << " (own formatter)";
            ASSERT_EQ(std::memcmp(g_own, g_platform, checked), 0) << format << " capacity " << capacity << " (own formatter)";
        } else {
            // The one case the rules leave to the platform at a bound: a cut in or after a %c.
            ASSERT_TRUE(kPlatformFormatRules.cutCharIsPlatforms && static_cast<size_t>(length) > capacity)
                << format << " capacity " << capacity;
        }
    }
}

constexpr bool kOwn = true;
constexpr bool kPlatforms = false;
constexpr const char* kEachPlatformsText = nullptr;

TEST(FormatEdgeCases, TheLibrarysOwnConversionsWriteWhatThePlatformWrites) {
    // name, own, text, format, arguments
    ExpectAsPlatform("INT_MIN", kOwn, "-2147483648", "%d", INT_MIN);
    ExpectAsPlatform("INT_MIN with a width", kOwn, "|   -2147483648|-2147483648    |", "|%14d|%-15i|", INT_MIN, INT_MIN);
    ExpectAsPlatform("LLONG_MIN", kOwn, "-9223372036854775808", "%lld", LLONG_MIN);
    ExpectAsPlatform("ULLONG_MAX", kOwn, "18446744073709551615 ffffffffffffffff", "%llu %llx", ULLONG_MAX, ULLONG_MAX);
    ExpectAsPlatform("UINT_MAX in octal", kOwn, "37777777777", "%o", UINT_MAX);
    ExpectAsPlatform("h of a wider value", kOwn, "4464 ffff", "%hd %hx", 70000, -1);
    ExpectAsPlatform("precision 0 of 0", kOwn, "[][     ][]", "[%.0d][%5.0x][%.u]", 0, 0, 0u);
    ExpectAsPlatform("precision 0 of 1", kOwn, "1", "%.0d", 1);
    ExpectAsPlatform("# with o of 0", kOwn, "0", "%#o", 0);
    ExpectAsPlatform("# with o and a precision", kOwn, "010|00010|  010", "%#o|%#.5o|%#5o", 8, 8, 8);
    ExpectAsPlatform("# with x of 0", kOwn, "0", "%#x", 0);
    ExpectAsPlatform("# with x and X", kOwn, "0xff|0XFF|0x0000ff|  0x00ff", "%#x|%#X|%#08x|%#8.4x", 255, 255, 255, 255);
    ExpectAsPlatform("+ and space", kOwn, "+42 +42 -42  42", "%+ d % +d %+ d % d", 42, 42, -42, 42);
    ExpectAsPlatform("+ and space with unsigned", kOwn, "42 2a", "%+u % x", 42u, 42u);
    ExpectAsPlatform("- over 0", kOwn, "42   |-42  ", "%-05d|%-05d", 42, -42);
    ExpectAsPlatform("0 pads after the sign and prefix", kOwn, "-0042|+0042|0x002a", "%05d|%+05d|%#06x", -42, 42, 42);
    ExpectAsPlatform("0 with a precision", kOwn, kEachPlatformsText, "%08.3d|%06.0d", -5, 0);
    ExpectAsPlatform("precision shorter than the text", kOwn, "abc", "%.3s", "abcdef");
    ExpectAsPlatform("precision longer than the text", kOwn, "ab|   ab", "%.3s|%5.3s", "ab", "ab");
    ExpectAsPlatform("%s of NULL", kOwn, kEachPlatformsText, "[%s][%.3s][%.6s][%10s][%-8.2s]", static_cast<char*>(nullptr),
                     static_cast<char*>(nullptr), static_cast<char*>(nullptr), static_cast<char*>(nullptr),
                     static_cast<char*>(nullptr));
    ExpectAsPlatform("%c of 0", kOwn, kEachPlatformsText, "a%cb%3c", 0, 0);
    ExpectAsPlatform("%c of a value past a byte", kOwn, "A|  A|A  ", "%c|%3c|%-3c", 0x141, 'A', 'A');
    ExpectAsPlatform("%p of NULL", kOwn, kEachPlatformsText, "[%p][%12p][%-12p]", static_cast<void*>(nullptr),
                     static_cast<void*>(nullptr), static_cast<void*>(nullptr));
    ExpectAsPlatform("%p", kOwn, kEachPlatformsText, "[%p][%20p][%-20p]", reinterpret_cast<void*>(0x53D120),
                     reinterpret_cast<void*>(0x53D120), reinterpret_cast<void*>(0x53D120));
    ExpectAsPlatform("a width over the bound", kOwn, kEachPlatformsText, "%300d|%-300s|", 7, "x");
    ExpectAsPlatform("* with a negative width", kOwn, "42    |ab   ", "%*d|%*s", -6, 42, -5, "ab");
    ExpectAsPlatform("* with a negative precision", kOwn, "42|abc|   00042", "%.*d|%.*s|%8.*d", -3, 42, -1, "abc", 5, 42);
    ExpectAsPlatform("* with the most negative precision of the library's", kOwn, "1|abc|", "%.*d|%.*s|",
                     -kOwnFormatWidestField, 1, -kOwnFormatWidestField, "abc");
    ExpectAsPlatform("%%", kOwn, "100% of 5%", "100%% of %d%%", 5);
    ExpectAsPlatform("more pieces than the first pass records at once", kOwn,
                     "1%a,2%b,3%c,4%d,5%e,6%f,7%g,8%h,9%i,10%j,11%k,12%l,",
                     "%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,%d%%%s,", 1, "a", 2,
                     "b", 3, "c", 4, "d", 5, "e", 6, "f", 7, "g", 8, "h", 9, "i", 10, "j", 11, "k", 12, "l");
    ExpectAsPlatform("no conversion", kOwn, "plain text", "plain text");
    ExpectAsPlatform("empty", kOwn, "", "");
}

TEST(FormatEdgeCases, FormatsWithOtherConversionsGoToThePlatformWhole) {
    int count = 0;
    ExpectAsPlatform("floating point", kPlatforms, kEachPlatformsText, "%d bytes in %f s", 512, 0.25);
    ExpectAsPlatform("floating point after a text", kPlatforms, kEachPlatformsText, "%s %e %g", "x", 1e-10, 2.5);
    ExpectAsPlatform("wide text", kPlatforms, "wide", "%ls", L"wide");
    ExpectAsPlatform("wide character", kPlatforms, "w", "%lc", static_cast<wint_t>(L'w'));
    ExpectAsPlatform("%n", kPlatforms, "abcd", "ab%ncd", &count);
    EXPECT_EQ(count, 2);
    ExpectAsPlatform("positional", kPlatforms, kEachPlatformsText, "%2$s %1$d", 5, "x");
    ExpectAsPlatform("the ' flag", kPlatforms, kEachPlatformsText, "%'d", 1234567);
    ExpectAsPlatform("unknown conversion", kPlatforms, kEachPlatformsText, "a%yb");
    ExpectAsPlatform("% at the end", kPlatforms, kEachPlatformsText, "abc%");
    ExpectAsPlatform("a width on %%", kPlatforms, kEachPlatformsText, "%5%|");
    ExpectAsPlatform("0 with %s and %c", kPlatforms, kEachPlatformsText, "%05s|%05c", "ab", 'a');
    ExpectAsPlatform("# with %s", kPlatforms, kEachPlatformsText, "%#s", "ab");
    ExpectAsPlatform("a precision with %c", kPlatforms, kEachPlatformsText, "%.0c", 'x');
    ExpectAsPlatform("flags and a precision with %p", kPlatforms, kEachPlatformsText, "%+p|%#p|%010p|%.10p",
                     reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x1234),
                     reinterpret_cast<void*>(0x1234));
    ExpectAsPlatform("a width past the library's fields", kPlatforms, kEachPlatformsText, "%10000d|", 1);
    ExpectAsPlatform("* past the library's fields", kPlatforms, kEachPlatformsText, "%*d|", kOwnFormatWidestField + 1, 1);
    ExpectAsPlatform("* past the library's fields, a negative width", kPlatforms, kEachPlatformsText, "%*d|",
                     -kOwnFormatWidestField - 1, 1);
    ExpectAsPlatform("* past the library's fields, a negative precision", kPlatforms, kEachPlatformsText, "%.*d|",
                     -kOwnFormatWidestField - 1, 1);
}

// QDFormatV remembers the addresses of formats it left to the platform: one
// address holding in turn formats of both kinds still gives each one's text.
TEST(FormatEdgeCases, FormatsOfBothKindsAtOneAddressGiveTheirOwnTexts) {
    // Each reads an int, a text and an unsigned; "%5%" (a width on %%) is the platform's.
    const char* const kFormats[] = {"%d|%s|%x|%5%", "%d|%s|%x", "%-4d|%s|%#X|%5%", "%-4d|%s|%#X"};
    char format[32];
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        std::strcpy(format, text);
        char ours[64], platform[64];
        const int ourResult = Ours(ours, sizeof ours, format, 7, "db01", 255);
        const int platformResult = Platform(platform, sizeof platform, format, 7, "db01", 255);
        ASSERT_EQ(ourResult, platformResult);
        EXPECT_EQ(std::string(ours, ourResult), std::string(platform, platformResult));
    }
}

// The library's formatter with a null format, the argument list of this call.
bool OwnFormatterTakesNullFormat(char* buffer, size_t capacity, ...) {
    va_list args;
    va_start(args, capacity);
    int result;
    const bool own = OwnFormatV(kPlatformFormatRules, buffer, capacity, nullptr, args, &result);
    va_end(args);
    return own;
}

TEST(FormatEdgeCases, ANullFormatIsLeftToThePlatform) {
    // What a null format gives is the platform formatter's, as it was before.
    unsigned char buffer[8];
    std::memset(buffer, kUntouched, sizeof buffer);
    EXPECT_FALSE(OwnFormatterTakesNullFormat(reinterpret_cast<char*>(buffer), sizeof buffer, 1, "x"));
    for (unsigned char byte : buffer) EXPECT_EQ(byte, kUntouched);
}

}  // namespace
