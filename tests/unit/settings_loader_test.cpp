// Loading the six trace settings from the registry, in process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "eventlog/trace_failure_internal.h"
#include "eventlog_test_helpers.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "saved_dconfig.h"
#include "settings/setting_text.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"

namespace {

std::string Sep() { return std::string(1, QD_PATH_SEPARATOR); }

// Each test starts in its own registry sandbox with the record not loaded: the members are built
// before SetUp runs. A test stores its values first, then calls LoadTraceConfig, and compares both
// DConfig and what the load wrote back.
class SettingsLoader : public ::testing::Test {
protected:
    void SetUp() override { ResetToNotLoaded(); }
    std::string InstallData() { return sandbox_.scratch().file("data"); }
    void SetInstallData() { RegistrySandbox::Set(4, kClientInstallKey, "InstallData", InstallData()); }
    // The directory the load is expected to make up from InstallData when "Trace Directory" gives
    // none it can use.
    std::string DerivedDir() { return InstallData() + Sep() + "logs" + Sep(); }

    RegistrySandbox sandbox_;
    SavedDConfig saved_;  // after the sandbox: the trace file goes before its directory
};

TEST_F(SettingsLoader, EmptyKeyWithInstallDataWritesTheSixDefaults) {
    SetInstallData();
    LoadTraceConfig();
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_EQ(DConfig.buflen, 32u);
    EXPECT_STREQ(DConfig.modules, "all");
    EXPECT_EQ(DConfig.toDebugger, 0);
    EXPECT_EQ(DConfig.append, 1);
    EXPECT_EQ(DConfig.pid, QDProcessGetID());
    EXPECT_EQ(std::string(DConfig.traceFile), DerivedDir()) << "level none keeps the bare directory";
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace with OutputDebugString"), "no");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Level"), "none");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), "all");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Append"), "yes");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), DerivedDir());
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Buffer Length"), "32");
}

// With neither a directory nor InstallData there is nothing to derive from, so no "Trace
// Directory" is written back. The load still goes on to the remaining settings, which the buffer
// length shows.
TEST_F(SettingsLoader, EmptyKeyWithoutInstallDataIsOff) {
    LoadTraceConfig();
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_STREQ(DConfig.traceFile, "");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), std::nullopt);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Buffer Length"), "32") << "read after the failure";
}

// The same table runs on both platforms: the store file on Linux, the real
// registry on Windows.
TEST_F(SettingsLoader, ValuesGiveTheRecord) {
    // The read offers 255 bytes: 126 UTF-16 characters and the terminator.
    const std::string readWhole(126, 'm');
    // The strings a row expects in modules are only pointed to, so readWhole has to outlive the
    // table. The two rows at the limit: 126 characters and the terminator take 254 bytes and fit
    // into 255, 127 and the terminator take 256 and do not.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> values;
        int32_t state;
        uint32_t level, buflen;
        uint16_t toDebugger, append;
        const char* modules;
    } cases[] = {
        {"debugger in capitals", {{"Trace with OutputDebugString", "YES"}, {"Trace Level", "info"}},
         0, 10, 32, 1, 1, "all"},
        {"yes with a blank is not yes", {{"Trace with OutputDebugString", "yes "}}, 0, 0, 32, 0, 1, "all"},
        {"leading blanks skipped", {{"Trace with OutputDebugString", " \tyes"},
                                    {"Trace Buffer Length", "  64"}}, 0, 0, 64, 1, 1, "all"},
        {"append No", {{"Trace Append", "No"}}, 0, 0, 32, 0, 0, "all"},
        {"append false keeps appending", {{"Trace Append", "false"}}, 0, 0, 32, 0, 1, "all"},
        {"append NO", {{"Trace Append", "NO"}}, 0, 0, 32, 0, 0, "all"},
        {"append no with a blank keeps appending", {{"Trace Append", "no "}}, 0, 0, 32, 0, 1, "all"},
        {"append none keeps appending", {{"Trace Append", "none"}}, 0, 0, 32, 0, 1, "all"},
        {"modules copied unchanged", {{"Trace Modules", "NET, DB,AUTH"}}, 0, 0, 32, 0, 1, "NET, DB,AUTH"},
        {"buffer length without digits", {{"Trace Buffer Length", "abc"}}, 0, 0, 0, 0, 1, "all"},
        {"negative buffer length", {{"Trace Buffer Length", "-1"}}, 0, 0, 0xFFFFFFFFu, 0, 1, "all"},
        {"too long counts as missing", {{"Trace Modules", std::string(200, 'm')}}, 0, 0, 32, 0, 1, "all"},
        {"126 characters are read", {{"Trace Modules", readWhole}}, 0, 0, 32, 0, 1, readWhole.c_str()},
        {"127 characters count as missing", {{"Trace Modules", std::string(127, 'm')}}, 0, 0, 32, 0, 1, "all"},
    };
    for (const Case& c : cases) {
        // A sandbox for each row, inside the fixture's own, keeps the defaults written back by one
        // load from being read as settings by the next.
        RegistrySandbox sandbox;
        SetInstallData();
        for (const auto& v : c.values) RegistrySandbox::SetSetting(v.first, v.second);
        ResetToNotLoaded();
        LoadTraceConfig();
        EXPECT_EQ(DConfig.state, c.state) << c.name;
        EXPECT_EQ(DConfig.level, c.level) << c.name;
        EXPECT_EQ(DConfig.buflen, c.buflen) << c.name;
        EXPECT_EQ(DConfig.toDebugger, c.toDebugger) << c.name;
        EXPECT_EQ(DConfig.append, c.append) << c.name;
        EXPECT_STREQ(DConfig.modules, c.modules) << c.name;
        // Output to the debugger leaves no trace file path, although InstallData is set and a
        // directory could be derived.
        if (c.toDebugger) {
            EXPECT_STREQ(DConfig.traceFile, "") << c.name;
        }
        // Reset while the row's sandbox still exists, the same order the fixture keeps between
        // saved_ and sandbox_.
        ResetToNotLoaded();
    }
    // Each load wrote "Trace Modules" in its row's sandbox; the fixture's own registry must show
    // none of it.
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), std::nullopt);
}

// Puts a backslash before each character with a meaning in a regular expression, so that paths and
// names match literally: in the replacement, $& stands for the matched character, and "a.b"
// becomes "a\.b".
std::string RegexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The load's set-up failures reach the event log (of a process in session
// 0) as one line each with their message; with a log that cannot be written
// the load ends just the same.
TEST_F(SettingsLoader, SetUpFailuresAreReportedWithTheirMessages) {
    ResetTraceFailureInteractiveCache(ServiceProcessQuery);
    char processName[260] = {0};
    QDProcessGetName(QDProcessGetID(), processName, sizeof processName);
    const std::string missingDir = sandbox_.scratch().file("missing") + Sep();
    // Only the digits of the name vary between runs, so they are matched by count: for a process
    // "test" with id 42, 12345678_123456.789_test_42_COMM.TRC fits.
    const std::string traceFileName = R"(\d{8}_\d{6}\.\d{3}_)" + RegexEscaped(processName) + "_" +
                                      std::to_string(QDProcessGetID()) + R"(_COMM\.TRC)";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string message;  // a regular expression
    } cases[] = {
        {"no trace directory", {{"Trace Level", "verbose"}},
         RegexEscaped("zururedu trace file registry entry Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\\Trace "
                      "Directory not set")},
        {"trace file cannot be opened", {{"Trace Level", "verbose"}, {"Trace Directory", missingDir}},
         RegexEscaped("zururedu could not open trace file \"" + missingDir) + traceFileName + "\""},
    };
    // A plain file in the place of a parent directory makes creating the log directory below it
    // fail, without any change of access rights.
    const std::string blocker = sandbox_.scratch().file("blocker");
    std::ofstream(blocker) << "a file where the log directory would go";
    const std::string logFile = LogFileIn(sandbox_.logDir());
    for (const auto& c : cases) {
        for (bool logWritable : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (logWritable ? "" : ", log not writable"));
            RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory",
                                 logWritable ? sandbox_.logDir() : blocker + Sep() + "logs");
            // The log of the pass before goes first, as exactly one line is expected below.
            std::filesystem::remove(logFile);
            for (const auto& setting : c.settings) RegistrySandbox::SetSetting(setting.first, setting.second);
            ResetToNotLoaded();
            LoadTraceConfig();
            EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
            EXPECT_EQ(DConfig.level, 0u);
            EXPECT_STREQ(DConfig.traceFile, "");
            if (!logWritable) {
                EXPECT_FALSE(std::filesystem::exists(logFile));
            } else {
                const std::string file = ReadWholeFile(logFile);
                ASSERT_EQ(file.compare(0, kEventLogHeader.size(), kEventLogHeader), 0) << file;
                const std::vector<std::string> lines = SplitLines(file.substr(kEventLogHeader.size()));
                ASSERT_EQ(lines.size(), 1u) << file;
                const std::string& line = lines[0];
                // The message starts after 91 characters of fixed columns and ends before "\r\n",
                // hence 93 in all: a line of 150 characters holds a message of 57. A line of 93 or
                // fewer gives an empty message, which the match below refuses.
                const std::string message = line.size() > 93 ? line.substr(91, line.size() - 93) : "";
                EXPECT_TRUE(std::regex_match(message, std::regex(c.message))) << message;
                // Time stamp and message are taken from the line itself, so this comparison checks
                // the columns between and around them, with their padding.
                EXPECT_EQ(line, ExpectedLine({LeadingTimestamp(line), FromNarrow(processName), u"E     ", FromNarrow(message)},
                                             OwnExecutableName()));
            }
            // Taken out again so that the next pass starts without this case's settings.
            for (const auto& setting : c.settings) RegistrySandbox::Remove(4, kSettingsKey, setting.first);
        }
    }
    ResetTraceFailureInteractiveCache(nullptr);
}

// A value whose text has no narrow form (an unpaired surrogate) counts as
// missing: its default is written over it.
TEST_F(SettingsLoader, UnconvertibleValueCountsAsMissing) {
    SetInstallData();
    // The high surrogate is followed by the terminator instead of its low half. The value is
    // written through the registry call itself, since SetSetting takes narrow text, which cannot
    // hold it; sizeof counts the terminator too.
    const char16_t text[] = u"NET\xD800";
    ASSERT_EQ(QDRegistrySetValue(4, FromNarrow(kSettingsKey).c_str(), u"Trace Modules", QD_REG_STRING, text, sizeof text),
              0u);
    LoadTraceConfig();
    EXPECT_STREQ(DConfig.modules, "all");
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), "all");
}

// The table above checks the record for such a value; here the stored text itself must have been
// replaced.
TEST_F(SettingsLoader, TooLongValueIsOverwrittenByItsDefault) {
    SetInstallData();
    RegistrySandbox::SetSetting("Trace Modules", std::string(200, 'm'));
    LoadTraceConfig();
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), "all");
}

// Text that takes more bytes in the narrow code page (UTF-8 on Linux) than
// stored as UTF-16 is read whole, not taken for missing and overwritten.
TEST_F(SettingsLoader, NarrowFormsLongerThanTheStoredBytesAreRead) {
    // Six euro signs take 14 bytes as stored UTF-16 with the terminator, but 19 in UTF-8. A narrow
    // buffer sized by the stored bytes would be too small.
    char euros[64];
    if (!QDUnicodeToAnsi(euros, u"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC", sizeof euros)) {
        GTEST_SKIP() << "the narrow code page has no euro sign";
    }
    // The same characters in the install path put the derived directory through the longer narrow
    // form as well.
    const std::string installData = sandbox_.scratch().file(euros);
    RegistrySandbox::Set(4, kClientInstallKey, "InstallData", installData);
    RegistrySandbox::SetSetting("Trace Modules", euros);
    LoadTraceConfig();
    EXPECT_STREQ(DConfig.modules, euros);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), euros);
    const std::string derived = installData + Sep() + "logs" + Sep();
    EXPECT_EQ(std::string(DConfig.traceFile), derived);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), derived);
}

// The settled form, without the leading blanks and with the final separator, goes to the registry
// as well as into the record.
TEST_F(SettingsLoader, DirectoryGetsItsSeparatorAndLosesItsBlanks) {
    const std::string dir = sandbox_.scratch().path();
    RegistrySandbox::SetSetting("Trace Directory", "  " + dir);
    LoadTraceConfig();
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), dir + Sep());
    EXPECT_EQ(std::string(DConfig.traceFile), dir + Sep());
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
}

// These 195 characters are already past the 126 that the read passes, so this covers the read's
// limit; the next test covers the directory's own.
TEST_F(SettingsLoader, OverlongDirectoryFallsBackToTheDerivedOne) {
    SetInstallData();
    RegistrySandbox::SetSetting("Trace Directory", Sep() + std::string(194, 'd'));
    LoadTraceConfig();
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), DerivedDir());
}

// The directory limit, 194 narrow characters with the final separator, is
// met only by text whose narrow form is longer than its UTF-16 form
// (multi-byte UTF-8 on Linux): the read passes at most 126 characters.
TEST_F(SettingsLoader, DirectoryLimitCountsNarrowCharacters) {
    char euro[8];
    // Where the euro sign is a single byte, narrow text is no longer than its UTF-16 form and the
    // limit of 194 cannot be reached.
    if (!QDUnicodeToAnsi(euro, u"\u20AC", sizeof euro) || std::strlen(euro) < 2) {
        GTEST_SKIP() << "the narrow code page has no multi-byte characters";
    }
    SetInstallData();
    // A directory of exactly `bytes` narrow characters, without a final separator.
    const auto directory = [&](size_t bytes) {
        // Fills up with euro signs while a whole one fits, then with 'd' to the exact byte count.
        // With a start of 40 bytes and a sign of 3, 193 takes 51 signs and no 'd', 194 takes 51
        // and one 'd'; in UTF-16 that is only about 92 characters.
        std::string text = sandbox_.scratch().path() + Sep();
        while (text.size() + std::strlen(euro) <= bytes) text += euro;
        return text.append(bytes - text.size(), 'd');
    };
    const struct {
        const char* what;
        std::string value, settled;
    } cases[] = {
        {"193 without the separator gets it", directory(193), directory(193) + Sep()},
        {"194 with the separator", directory(193) + Sep(), directory(193) + Sep()},
        {"194 without the separator is derived", directory(194), DerivedDir()},
        {"195 with the separator is derived", directory(194) + Sep(), DerivedDir()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A long scratch path could push the text past the read's limit, and the case would then
        // test that limit instead of the directory's.
        ASSERT_LE(FromNarrow(c.value).size(), 126u) << "the read would refuse it";
        RegistrySandbox::SetSetting("Trace Directory", c.value);
        ResetToNotLoaded();
        LoadTraceConfig();
        EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
        // No level is set, so the level is none and traceFile holds the bare directory, which can
        // be compared directly.
        EXPECT_EQ(std::string(DConfig.traceFile), c.settled);
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), c.settled);
    }
}

// DebugMessage does the loading here, not LoadTraceConfig. Removing a setting after the first call
// makes a second load visible, because a load writes a default for each missing value.
TEST_F(SettingsLoader, LaterCallsDoNotTouchTheRegistry) {
    RegistrySandbox::SetSetting("Trace Directory", sandbox_.scratch().path() + Sep());
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    DebugMessage("MOD", 1, "first call loads");
    ASSERT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
    // A second load would write the removed value back with its default.
    RegistrySandbox::Remove(4, kSettingsKey, "Trace Modules");
    DebugMessage("MOD", 1, "second call");
    debug_dump_buffer("MOD", 1, "t", "abc", 3, 0);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), std::nullopt);
}

// Names match by their beginning in either case, so "verbose2" is 99 and "inout" is 4. A number
// must be digits to its end: "12abc", "5 " and "+5" give 0. Numbers above 99 are held at 99, and
// twenty digits do not wrap around.
TEST(TraceLevelParse, NamesAndNumbers) {
    struct Case {
        const char* text;
        uint32_t level;
    } cases[] = {{"verbose", 99}, {"Verbose", 99}, {"verbose2", 99}, {"information", 10},
                 {"inout", 4},    {"ERROR", 2},    {"warning", 3},   {"fatal", 1},
                 {"none", 0},     {"250", 99},     {"99", 99},       {"7", 7},
                 {"98", 98},      {"100", 99},     {"101", 99},
                 {"12abc", 0},    {"   ", 0},      {"", 0},          {"+5", 0},
                 {"5 ", 0},       {"bogus", 0},    {"0099", 99},     {"99999999999999999999", 99}};
    // The brackets make empty and blank texts visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(ParseTraceLevel(c.text), c.level) << "[" << c.text << "]";
}

// Unlike a level, a length takes a sign and ends at the first character that is no digit: "64kb"
// is 64. Negative numbers show as unsigned, -1 as 0xFFFFFFFF. Values out of range stop at the
// ends, 4294967295 above and -2147483648, shown as 0x80000000, below.
TEST(TraceBufferLengthParse, SignAndDigits) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{"32", 32}, {"64kb", 64}, {"", 0}, {"x1", 0}, {"-1", 0xFFFFFFFFu}, {"+7", 7},
                 {"4294967295", 4294967295u}, {"99999999999", 4294967295u}, {"-2147483648", 0x80000000u},
                 {"-99999999999", 0x80000000u}, {"0", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParseBufferLength(c.text), c.value) << "[" << c.text << "]";
}

}  // namespace
