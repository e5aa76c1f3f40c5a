// Report texts that are not UTF-8 (a process named with Latin-1 bytes): each
// byte that is not part of a UTF-8 character becomes U+FFFD, and the rest
// of the text survives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

// Each row is run through both conversions: the replacing one must produce the wide text, and the
// exact one must succeed only when nothing had to be replaced.
TEST(ReportText, EachByteThatIsNotUtf8BecomesAReplacementCharacter) {
    const struct {
        const char* what;
        std::string narrow;
        std::u16string wide;
    } cases[] = {
        {"valid UTF-8 as it is", "Z\xC3\xBCrich \xF0\x9F\x98\x80", u"Z\u00FCrich \U0001F600"},
        {"a Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
        {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"a sequence cut by another character", "a\xE2\x82z", u"a\uFFFD\uFFFDz"},
        {"a sequence cut by the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that never start a character", "\xFE\xFF", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra unit is for the terminator: "caf\xE9" is 4 bytes and gets 5 units. A four-byte
        // character needs only two units, a surrogate pair.
        std::vector<char16_t> buffer(c.narrow.size() + 1, u'#');  // one unit per byte at most
        // The size argument counts bytes, not char16_t units.
        EXPECT_NE(QDAnsiToUnicodeReplacing(buffer.data(), c.narrow.c_str(),
                                           static_cast<uint32_t>(buffer.size() * sizeof(char16_t))),
                  0);
        EXPECT_EQ(std::u16string(buffer.data()), c.wide);
        char16_t exact[64];
        // Validity is read off the expected text, so a row whose input itself spells U+FFFD would
        // be misjudged as invalid.
        const bool valid = c.wide.find(u'\uFFFD') == std::u16string::npos;
        EXPECT_EQ(QDAnsiToUnicode(exact, c.narrow.c_str(), sizeof exact) != 0, valid)
            << "the exact conversion still fails on text that is not UTF-8";
    }
    // "caf" and one U+FFFD fill all four units, so the terminator would need a fifth.
    char16_t small[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(QDAnsiToUnicodeReplacing(small, "caf\xE9", sizeof small), 0) << "no room for the terminator";
    // A failed call still leaves an empty string, not the '#' fill or a cut text.
    EXPECT_EQ(small[0], 0);
}

TEST(ReportText, AProcessNameThatIsNotUtf8KeepsTheLineItsText) {
    RegistrySandbox sandbox;
    // The query is put back to null before the first ASSERT, which would leave the test early on
    // failure.
    ResetTraceFailureInteractiveCache(ServiceProcessQuery);
    ReportTraceFailure("caf\xE9", "zururedu could not open trace file \"/t/x_caf\xE9_7_COMM.TRC\"");
    ResetTraceFailureInteractiveCache(nullptr);
    const std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    // substr below throws if the file is shorter than the header.
    ASSERT_GE(file.size(), kEventLogHeader.size());
    const std::vector<std::string> lines = SplitLines(file.substr(kEventLogHeader.size()));
    ASSERT_EQ(lines.size(), 1u) << file;
    // The timestamp is copied from the line itself, so only the other columns are really compared.
    // U+FFFD counts as one character in the padding: four characters and six spaces make ten.
    EXPECT_EQ(lines[0], ExpectedLine({LeadingTimestamp(lines[0]), u"caf\uFFFD      ", u"E     ",
                                      u"zururedu could not open trace file \"/t/x_caf\uFFFD_7_COMM.TRC\""},
                                     OwnExecutableName()));
}

}  // namespace
