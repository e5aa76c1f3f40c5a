// The fixed-width lines of the product event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "eventlog/tarv_log_writer.h"
#include "eventlog_test_helpers.h"

namespace {

// 23 characters, so five blanks follow before the component starts at column 28.
const std::u16string kTimestamp = u"2026-12-22 14:55:43.123";

// The component, level and message go into the entry; type is the expected column and is never
// handed to the writer.
struct LineCase {
    const char* what;
    std::u16string component;
    std::u16string level;
    std::u16string message;
    std::u16string type;
};

// Entries that nothing forwards: target "LOG_TARV", or a level without a type.
std::string FormatFileOnly(const LineCase& c, const char16_t* logTo = u"LOG_TARV") {
    // The writer needs a sink to be built, but formatEntry returns its line, so nothing is read
    // from the sink here.
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(sink));
    auto entry = MakeEntry({{u"name", c.component},
                            {u"text", c.message},
                            {u"level", c.level},
                            {u"timestamp", kTimestamp},
                            {u"logTo", logTo}});
    return Utf8(Text(writer->formatEntry(entry.get())));
}

// The level is compared as text and not as a number: only the exact strings 1, 2 and 4 give a
// type, while 04 or a 4 with a blank behind it leaves the column empty. The column is six
// characters wide either way, so the message starts at the same place.
TEST(EventlogLineFormat, ColumnsAndTypesOfWholeLines) {
    const LineCase cases[] = {
        {"error", u"Server    ", u"4", u"disk full", u"E     "},
        {"information", u"Server    ", u"1", u"started", u"I     "},
        {"warning", u"Server    ", u"2", u"slow disk", u"W     "},
        {"level 3 has no type", u"Server    ", u"3", u"odd", u"      "},
        {"level 0", u"Server    ", u"0", u"odd", u"      "},
        {"level text 04", u"Server    ", u"04", u"odd", u"      "},
        {"level text with a blank", u"Server    ", u"4 ", u"odd", u"      "},
        {"empty level text", u"Server    ", u"", u"odd", u"      "},
        {"empty message", u"Server    ", u"4", u"", u"E     "},
        {"component of 16", u"ComponentOfSixtn", u"4", u"m", u"E     "},
        {"non-ASCII", u"Z\u00fcrich    ", u"1", u"caf\u00e9 \U0001F600 done", u"I     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatFileOnly(c), ExpectedLine({kTimestamp, c.component, c.type, c.message},
                                                  OwnExecutableName()));
    }
}

// A value holding CR or LF would split one event into lines that look like
// other events: in the component and the message each becomes a blank.
TEST(EventlogLineFormat, LineEndsInsideValuesBecomeBlanks) {
    const std::u16string forged = u"2026-12-22 14:55:44.000     Other     ";
    // CR and LF are replaced one for one, so a CR LF pair turns into two blanks and a value keeps
    // its length; the columns behind it do not move. A tab or a vertical tab passes through
    // unchanged, as neither ends a line.
    const struct {
        const char* what;
        std::u16string component, message;      // as logged
        std::u16string shownComponent, shownMessage;
    } cases[] = {
        {"LF in the component", u"Ser\nver   ", u"m", u"Ser ver   ", u"m"},
        {"CR LF ending the component", u"Server\r\n  ", u"m", u"Server    ", u"m"},
        {"a forged event in the message", u"Server    ", u"disk full\r\n" + forged + u"E     forged",
         u"Server    ", u"disk full  " + forged + u"E     forged"},
        {"a lone CR in the message", u"Server    ", u"a\rb", u"Server    ", u"a b"},
        {"only line ends", u"\r\n\r\n", u"\n", u"    ", u" "},
        {"other control characters stay", u"Server\t   ", u"a\tb\x0b", u"Server\t   ", u"a\tb\x0b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = FormatFileOnly({c.what, c.component, u"4", c.message, u"E     "});
        EXPECT_EQ(line, ExpectedLine({kTimestamp, c.shownComponent, u"E     ", c.shownMessage}, OwnExecutableName()));
        // Whatever the values hold, the result has to be exactly one line; a forged event stays
        // part of the message that carried it.
        EXPECT_EQ(SplitLines(line).size(), 1u);
    }
}

TEST(EventlogLineFormat, NoTypeMeansNoTypeWhateverTheTarget) {
    // Level 3 has no type. Asking for every target does not change that, and the type column stays
    // blank.
    LineCase c{"", u"Server    ", u"3", u"odd", u"      "};
    EXPECT_EQ(FormatFileOnly(c, u"LOG_ALL"),
              ExpectedLine({kTimestamp, c.component, c.type, c.message}, OwnExecutableName()));
}

TEST(EventlogLineFormat, AValuePastColumn85PushesTheRestRight) {
    // 28 + 60 = 88 is already past the columns of the process id, the process name, the host name
    // and the type, so each of these follows directly, without padding and without being cut.
    std::u16string component(60, u'C');  // from column 28 to 88
    LineCase c{"", component, u"4", u"late", u"E     "};
    std::u16string pid = Wide(std::to_string(QDProcessGetID()));
    std::u16string expected = kTimestamp + std::u16string(28 - kTimestamp.size(), u' ') + component + pid +
                              OwnExecutableName() + OwnHostName() + u"E     late\r\n";
    EXPECT_EQ(FormatFileOnly(c), Utf8(expected));
}

TEST(EventlogLineFormat, ColumnsCountUtf16Characters) {
    // Two UTF-16 units and four UTF-8 bytes for the emoji: the process column
    // still starts at character 44.
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(sink));
    // The emoji counts as two units, Zürich as six, and two blanks make ten, the width of a normal
    // component. Counting UTF-8 bytes or code points would shift the columns behind it.
    auto entry = MakeEntry({{u"name", u"\U0001F600Z\u00fcrich  "},
                            {u"text", u"x"},
                            {u"level", u"1"},
                            {u"timestamp", kTimestamp},
                            {u"logTo", u"LOG_TARV"}});
    std::u16string line = Text(writer->formatEntry(entry.get()));
    // The first digit of the process id is enough to prove where its column starts.
    EXPECT_EQ(line.substr(44, 1), Wide(std::to_string(QDProcessGetID())).substr(0, 1));
    // Six characters of type from column 85 put the message at column 91.
    EXPECT_EQ(line.substr(85, 7), u"I     x");
}

TEST(EventlogLineFormat, ProcessWritesTheLineToItsWriter) {
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<qd::log::ILogProcessor> processor = CreateTarvLogWriter(sink);
    ASSERT_TRUE(processor);
    auto entry = MakeEntry({{u"name", u"Server    "},
                            {u"text", u"disk full"},
                            {u"level", u"4"},
                            {u"timestamp", kTimestamp},
                            {u"logTo", u"LOG_TARV"}});
    // process() formats the entry as formatEntry does and hands the line to the sink, followed by
    // one flush, so the event does not wait in a buffer.
    processor->process(entry.get());
    EXPECT_EQ(Utf8(sink->written),
              ExpectedLine({kTimestamp, u"Server    ", u"E     ", u"disk full"}, OwnExecutableName()));
    EXPECT_EQ(sink->flushes, 1);
}

TEST(EventlogLineFormat, AnEntryWithoutItsFieldsRaises) {
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(sink));
    // The timestamp and logTo are left out. Formatting has to raise and not return a line with
    // gaps.
    auto entry = MakeEntry({{u"name", u"Server    "}, {u"text", u"x"}, {u"level", u"4"}});
    EXPECT_THROW(writer->formatEntry(entry.get()), qd::Exception);
}

// The executable name a helper run expects, given to it by its driver.
const char kExecutableVariable[] = "ZURUREDU_EVL_EXECUTABLE";

// A twenty-character executable name: the host name starts at column 73 and
// the type column still at 85. Runs in a copy of this program with that name.
TEST(EventlogLineFormatHelper, TwentyCharacterExecutableName) {
    // In a normal run of the whole program this test only skips itself; its driver starts it by
    // name in the renamed copy.
    if (!InHelperRun()) GTEST_SKIP() << "helper of TwentyCharacterExecutableNameMovesTheHostName";
    // The driver sets the variable, and getenv returns null without it, so this line must stay
    // behind the check for a helper run.
    std::u16string executable = Wide(std::getenv(kExecutableVariable));
    // Confirms that the copy really runs under the expected name; otherwise the column checks
    // would prove nothing.
    ASSERT_EQ(OwnExecutableName(), executable);
    LineCase c{"", u"Server    ", u"4", u"disk full", u"E     "};
    std::string line = FormatFileOnly(c);
    EXPECT_EQ(line, ExpectedLine({kTimestamp, c.component, c.type, c.message}, executable));
    std::u16string wide = Wide(line);
    // The process name starts at 53 and fills 20 characters, so the host name follows directly at
    // 53 + 20 = 73, with 12 characters left before the type at 85.
    EXPECT_EQ(wide.substr(53, 20), executable);
    EXPECT_EQ(wide.substr(73, OwnHostName().size()), OwnHostName());
    EXPECT_EQ(wide.substr(85, 6), u"E     ");
}

// An executable whose file name holds a line feed (Linux allows one): the
// process name column shows a blank in its place. Runs in a copy of this
// program with that name.
TEST(EventlogLineFormatHelper, ExecutableNameWithALineFeed) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of ALineFeedInTheExecutableNameBecomesABlank";
    const std::u16string executable = Wide(std::getenv(kExecutableVariable));
    ASSERT_EQ(OwnExecutableName(), executable);
    // The process still reports its name with the line feed, so the expected column is built from
    // a changed copy and not from OwnExecutableName().
    std::u16string shown = executable;
    std::replace(shown.begin(), shown.end(), u'\n', u' ');
    LineCase c{"", u"Server    ", u"4", u"disk full", u"E     "};
    EXPECT_EQ(FormatFileOnly(c), ExpectedLine({kTimestamp, c.component, c.type, c.message}, shown));
}

TEST(EventlogLineFormat, ALineFeedInTheExecutableNameBecomesABlank) {
    // The .exe suffix tells a Windows program, where a copy with such a name could not be made.
    if (OwnExecutableName().find(u".exe") != std::u16string::npos) {
        GTEST_SKIP() << "Windows file names hold no line feed";
    }
    const std::string program = CopyOfTestProgram("zururedu\nforged");
    // A process cannot take another executable name while it runs, so the check happens in a
    // child: the copy is started with only the helper test, and the variable tells it which name
    // to expect.
    ChildResult result = RunHelperTest(program, "EventlogLineFormatHelper.ExecutableNameWithALineFeed",
                                       {{kExecutableVariable, program}});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // A skipped test, or a filter that matches none, also ends with exit code 0, so the output has
    // to show that one test passed.
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

TEST(EventlogLineFormat, TwentyCharacterExecutableNameMovesTheHostName) {
    // Twenty characters with the suffix that programs have on this platform.
    bool exe = OwnExecutableName().size() > 4 &&
               OwnExecutableName().compare(OwnExecutableName().size() - 4, 4, u".exe") == 0;
    // The first name has 16 characters and gets four more from .exe; the second has 20 by itself.
    std::string program = CopyOfTestProgram(exe ? "zururedu_tests_2" : "zururedu_tests_20chr");
    std::string executable = program + (exe ? ".exe" : "");
    // A renamed copy of another length would move the columns the helper checks, so the driver
    // stops here before starting it.
    ASSERT_EQ(executable.size(), 20u);
    ChildResult result = RunHelperTest(program, "EventlogLineFormatHelper.TwentyCharacterExecutableName",
                                       {{kExecutableVariable, executable}});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

}  // namespace
