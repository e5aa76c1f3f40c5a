// ANSI code page <-> UTF-16 conversions: exact or failing, never past the bound.
#include "platform/qd_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr char16_t kWideGuard = 0xCCCC;
constexpr char kNarrowGuard = 'Z';

struct ToWideCase {
    const char* source;
    uint32_t bound;  // bytes
    bool converted;
    const char16_t* text;
};

struct ToNarrowCase {
    const char16_t* source;
    uint32_t bound;
    bool converted;
    const char* text;
};
}  // namespace

TEST(Win32Text, AnsiToUnicodeFitsOrFailsInsideTheBound) {
    const ToWideCase cases[] = {
        {"abc", 8, true, u"abc"},     // three characters and the terminator: 8 bytes
        {"abc", 7, false, u""},
        {"abc", 6, false, u""},
        {"", 2, true, u""},
        {"abc", 20, true, u"abc"},
    };
    for (const ToWideCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " in " << c.bound);
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), kWideGuard);
        EXPECT_EQ(QDAnsiToUnicode(buffer, c.source, c.bound) != 0, c.converted);
        EXPECT_EQ(std::u16string(buffer), c.text);
        size_t used = c.converted ? std::char_traits<char16_t>::length(c.text) + 1 : c.bound / 2;
        for (size_t i = used; i < 16; ++i) EXPECT_EQ(buffer[i], kWideGuard) << "cell " << i;
    }
}

TEST(Win32Text, UnicodeToAnsiFitsOrFailsInsideTheBound) {
    const ToNarrowCase cases[] = {
        {u"abc", 4, true, "abc"},
        {u"abc", 3, false, ""},
        {u"abc", 13, true, "abc"},  // a bound beyond the text: only the text is written
        {u"", 1, true, ""},
        {u"a\xD800z", 16, false, ""},  // unpaired surrogate
    };
    for (const ToNarrowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bound);
        char buffer[16];
        std::memset(buffer, kNarrowGuard, sizeof buffer);
        EXPECT_EQ(QDUnicodeToAnsi(buffer, c.source, c.bound) != 0, c.converted);
        EXPECT_STREQ(buffer, c.text);
        size_t used = c.converted ? std::strlen(c.text) + 1 : std::min<size_t>(c.bound, 16);
        for (size_t i = used; i < 16; ++i) EXPECT_EQ(buffer[i], kNarrowGuard) << "byte " << i;
    }
}

TEST(Win32Text, BoundTooSmallForATerminatorWritesNothing) {
    char16_t wide[2] = {kWideGuard, kWideGuard};
    EXPECT_EQ(QDAnsiToUnicode(wide, "a", 1), 0);
    EXPECT_EQ(wide[0], kWideGuard);
    char narrow[2] = {kNarrowGuard, kNarrowGuard};
    EXPECT_EQ(QDUnicodeToAnsi(narrow, u"a", 0), 0);
    EXPECT_EQ(narrow[0], kNarrowGuard);
}

// Characters of the Western code page convert both ways; characters it lacks
// fail instead of turning into a look-alike or '?'.
TEST(Win32Text, WesternCodePageIsExact) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    char16_t wide[8];
    ASSERT_NE(QDAnsiToUnicode(wide, "caf\xE9", sizeof wide), 0);
    EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
    char narrow[8];
    ASSERT_NE(QDUnicodeToAnsi(narrow, u"caf\u00E9", sizeof narrow), 0);
    EXPECT_STREQ(narrow, "caf\xE9");

    for (const char16_t* missing : {u"\u0100", u"x\u4E2D"}) {  // the first has the best fit 'A'
        SCOPED_TRACE(static_cast<unsigned>(missing[0]));
        EXPECT_EQ(QDUnicodeToAnsi(narrow, missing, sizeof narrow), 0);
        EXPECT_STREQ(narrow, "");
    }
}

// The conversion for texts that are only shown converts what the exact one
// converts, within the same bound.
TEST(Win32Text, ReplacingConversionKeepsConvertibleText) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    char16_t wide[8];
    ASSERT_NE(QDAnsiToUnicodeReplacing(wide, "caf\xE9", sizeof wide), 0);
    EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
    EXPECT_EQ(QDAnsiToUnicodeReplacing(wide, "caf\xE9", 8), 0) << "no room for the terminator";
    EXPECT_EQ(wide[0], 0);
}
