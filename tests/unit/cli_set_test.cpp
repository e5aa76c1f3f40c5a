// zururedu set / unset: values are checked before they are written, a refused
// value changes nothing, and the library reads what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "cli_tool.h"
#include "eventlog/log_directory.h"
#include "eventlog_test_helpers.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"

namespace {

// Runs `zururedu set` and `unset` against a sandboxed registry and checks the status, the lines
// printed and what is stored afterwards. Tests that expect at most one trace setting to change
// pass SetCase rows to CliSet::Run, which first writes the six values below, so no row depends on
// an earlier one. Tests that need another starting state, wide text or the event log's key call
// RunTool themselves, and some then read the result back through `config` or the library. The
// values below differ from what the rows store, so a write that did not happen is noticed.
const std::map<std::string, std::string> kBefore = {
    {"Trace with OutputDebugString", "no"}, {"Trace Level", "info"},     {"Trace Modules", "NET"},
    {"Trace Append", "yes"},                {"Trace Directory", "before"}, {"Trace Buffer Length", "16"},
};

// One run of the tool and its expected effect. `stored` counts only when `changed` is set; an
// empty string there means a value that is present but empty, which is not the same as nullopt.
struct SetCase {
    std::vector<std::string> args;
    int exitCode;
    const char* changed;                 // setting written, null: none
    std::optional<std::string> stored;   // its value afterwards (nullopt: removed)
    std::vector<std::string> out;
    std::vector<std::string> err;
};

class CliSet : public ::testing::Test {
protected:
    void Run(const SetCase& c) {
        // All six are written again before each run, because the rows of one test share a sandbox
        // and would otherwise see each other's results.
        for (const auto& setting : kBefore) RegistrySandbox::SetSetting(setting.first, setting.second);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // Every setting is compared, not just the one named by the row, so a command that also
        // touches a neighbour fails.
        for (const auto& setting : kBefore) {
            std::optional<std::string> expected = setting.second;
            if (c.changed && setting.first == c.changed) expected = c.stored;
            EXPECT_EQ(RegistrySandbox::GetSetting(setting.first), expected) << setting.first;
        }
    }
    // The path has no separator at its end; rows that expect the stored form of a trace directory
    // add one.
    std::string Dir() const { return sandbox_.scratch().path(); }
    // GoogleTest builds a new fixture for each test, so settings do not carry over from one test
    // to the next, only from row to row.
    RegistrySandbox sandbox_;
};

TEST_F(CliSet, AcceptedValuesAreStoredInTheirPlainForm) {
    // Key words are stored in lower case and numbers without leading zeros; "00000000064" has 11
    // digits, more than 4294967295 has, so its length alone must not refuse it. Module lists are
    // kept as typed. Warnings come with status 0 and the value is stored all the same: 65520
    // passes silently, 65521 brings the note on dumps. "all" and "*" are warned about only after
    // the first entry, and in "NET *" the space alone separates the entries.
    const SetCase cases[] = {
        {{"set", "level", "VERBOSE"}, 0, "Trace Level", "verbose", {"Trace Level = \"verbose\""}, {}},
        {{"set", "trace level", "7"}, 0, "Trace Level", "7", {"Trace Level = \"7\""}, {}},
        {{"set", "debugger", "YES"}, 0, "Trace with OutputDebugString", "yes",
         {"Trace with OutputDebugString = \"yes\""}, {}},
        {{"set", "append", "No"}, 0, "Trace Append", "no", {"Trace Append = \"no\""}, {}},
        {{"set", "buflen", "4294967295"}, 0, "Trace Buffer Length", "4294967295",
         {"Trace Buffer Length = \"4294967295\""},
         {"zururedu set: warning: a dump shows at most 65520 bytes, whatever the length"}},
        {{"set", "buflen", "00000000064"}, 0, "Trace Buffer Length", "64", {"Trace Buffer Length = \"64\""}, {}},
        {{"set", "modules", "NET, DB"}, 0, "Trace Modules", "NET, DB", {"Trace Modules = \"NET, DB\""}, {}},
        {{"set", "modules", ""}, 0, "Trace Modules", "", {"Trace Modules = \"\""},
         {"zururedu set: warning: an empty module list admits no module: nothing will be traced"}},
        {{"set", "modules", "NET, all"}, 0, "Trace Modules", "NET, all", {"Trace Modules = \"NET, all\""},
         {"zururedu set: warning: \"all\" admits every module only as the first entry; here it is the name of one "
          "module"}},
        {{"set", "modules", "NET *"}, 0, "Trace Modules", "NET *", {"Trace Modules = \"NET *\""},
         {"zururedu set: warning: \"*\" admits every module only as the first entry; here it is the name of one "
          "module"}},
        {{"set", "modules", "all, NET"}, 0, "Trace Modules", "all, NET", {"Trace Modules = \"all, NET\""}, {}},
        {{"set", "buflen", "65520"}, 0, "Trace Buffer Length", "65520", {"Trace Buffer Length = \"65520\""}, {}},
        {{"set", "buflen", "65521"}, 0, "Trace Buffer Length", "65521", {"Trace Buffer Length = \"65521\""},
         {"zururedu set: warning: a dump shows at most 65520 bytes, whatever the length"}},
        {{"set", "directory", Dir()}, 0, "Trace Directory", Dir() + Separator(),
         {"Trace Directory = \"" + Dir() + Separator() + "\""}, {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.args[1] + "=" + c.args[2]);
        Run(c);
    }
}

TEST_F(CliSet, DoubtfulDirectoriesAreStoredWithAWarning) {
    // The test never makes this directory, so the warning about a missing one is certain.
    const std::string missing = sandbox_.scratch().file("missing");
    const std::string stored = missing + Separator();
    // Both values are stored, with status 0 and a separator added. The relative one is answered
    // only with the note on working directories, with no word on whether it exists.
    const SetCase cases[] = {
        {{"set", "directory", missing}, 0, "Trace Directory", stored, {"Trace Directory = \"" + stored + "\""},
         {"zururedu set: warning: the directory " + stored +
          " does not exist; the library does not create it, so tracing stays off until it does"}},
        {{"set", "directory", "logs"}, 0, "Trace Directory", "logs" + Separator(),
         {"Trace Directory = \"logs" + Separator() + "\""},
         {"zururedu set: warning: the directory is relative: each process takes it from its own working "
          "directory"}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.args[2]);
        Run(c);
    }
}

// One word of the system's shell: in single quotes on Linux, double on Windows.
std::string Quoted(const std::string& text) {
    // The separator tells the platforms apart without a conditional block. Nothing in the text is
    // escaped, so it must not contain the quote itself.
    const std::string quote = QD_PATH_SEPARATOR == '\\' ? "\"" : "'";
    return quote + text + quote;
}

TEST_F(CliSet, RefusedValuesChangeNothingAndSayWhy) {
    const std::string levels = "verbose, info, inout, warning, error, fatal, none or 0 to 99";
    // Status 1 means a well-formed command whose value is refused; status 2 means the command
    // itself is wrong, and the usage line follows. Several values lie just outside what is
    // allowed: 100 after 99, 4294967296 after 4294967295, 127 characters after 126. "verbose2"
    // shows that a level must match as a whole. Only "levle", close to a real name, gets a
    // suggestion; "colour" does not.
    const SetCase cases[] = {
        {{"set", "level", "100"}, 1, nullptr, {}, {},
         {"zururedu set: Trace Level not changed: \"100\" is not a level: " + levels}},
        {{"set", "level", "verbose2"}, 1, nullptr, {}, {},
         {"zururedu set: Trace Level not changed: \"verbose2\" is not a level: " + levels}},
        {{"set", "debugger", "true"}, 1, nullptr, {}, {},
         {"zururedu set: Trace with OutputDebugString not changed: \"true\" is neither yes nor no"}},
        {{"set", "buflen", "-1"}, 1, nullptr, {}, {},
         {"zururedu set: Trace Buffer Length not changed: \"-1\" is not a number of bytes from 0 to 4294967295"}},
        {{"set", "buflen", "4294967296"}, 1, nullptr, {}, {},
         {"zururedu set: Trace Buffer Length not changed: \"4294967296\" is not a number of bytes from 0 to "
          "4294967295"}},
        {{"set", "directory", ""}, 1, nullptr, {}, {},
         {"zururedu set: Trace Directory not changed: the directory is empty"}},
        {{"set", "modules", std::string(127, 'm')}, 1, nullptr, {}, {},
         {"zururedu set: Trace Modules not changed: the library reads at most 126 characters of a value, and at "
          "most 255 bytes of its narrow form"}},
        {{"set", "colour", "red"}, 2, nullptr, {}, {},
         {"zururedu set: unknown setting \"colour\": debugger, level, modules, append, directory, buflen, "
          "eventlog or their registry names",
          "usage: zururedu set [--keep] NAME VALUE"}},
        {{"set", "level"}, 2, nullptr, {}, {},
         {"zururedu set: set takes a setting and a value", "usage: zururedu set [--keep] NAME VALUE"}},
        {{"set", "modules", "NET", "DB"}, 2, nullptr, {}, {},
         {"zururedu set: set takes one value: quote a value of several words, as in zururedu set modules " +
              Quoted("NET DB"),
          "usage: zururedu set [--keep] NAME VALUE"}},
        {{"set", "levle", "info"}, 2, nullptr, {}, {},
         {"zururedu set: unknown setting \"levle\": debugger, level, modules, append, directory, buflen, "
          "eventlog or their registry names; did you mean level?",
          "usage: zururedu set [--keep] NAME VALUE"}},
    };
    for (const SetCase& c : cases) {
        // The last argument names the row, since the rows differ in length and {"set", "level"}
        // has no third argument.
        SCOPED_TRACE(c.args.back());
        Run(c);
    }
}

// --keep writes only a value the library would count as missing.
TEST_F(CliSet, KeepLeavesAReadableValueAndWritesAMissingOne) {
    // `set` refuses a value of this length, so the test has to put it in the registry directly.
    const std::string tooLong(127, 'd');  // more than the library reads
    Run({{"set", "--keep", "level", "verbose"}, 0, nullptr, {}, {"Trace Level kept: \"info\""}, {}});
    // The old value stays exactly as it is: "before" is neither given a separator nor warned about
    // as a relative path.
    Run({{"set", "--keep", "directory", Dir()}, 0, nullptr, {}, {"Trace Directory kept: \"before\""}, {}});
    // The new value is checked even though "info" is there and would be kept, so a bad value is an
    // error whatever is stored.
    Run({{"set", "--keep", "level", "100"}, 1, nullptr, {}, {},
         {"zururedu set: Trace Level not changed: \"100\" is not a level: verbose, info, inout, warning, error, "
          "fatal, none or 0 to 99"}});
    Run({{"set", "--keep", "eventlog", Dir()}, 2, nullptr, {}, {},
         {"zururedu set: --keep is for the six trace settings", "usage: zururedu set [--keep] NAME VALUE"}});

    const struct {
        std::optional<std::string> before;  // nullopt: absent
        const char* why;
    } missing[] = {{std::nullopt, "absent"}, {tooLong, "unreadable"}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.why);
        // Run cannot be used here: it would write a readable directory just before starting the
        // tool. The same six values are written, then the one under test is removed or spoiled.
        for (const auto& setting : kBefore) RegistrySandbox::SetSetting(setting.first, setting.second);
        if (m.before) {
            RegistrySandbox::SetSetting("Trace Directory", *m.before);
        } else {
            RegistrySandbox::Remove(4, kSettingsKey, "Trace Directory");
        }
        ToolRun run = RunTool({"set", "--keep", "directory", Dir()});
        EXPECT_EQ(run.exitCode, 0);
        // The line is the one of a plain `set`, not "kept", and the directory is normalised in the
        // same way.
        EXPECT_EQ(run.out, std::vector<std::string>{"Trace Directory = \"" + Dir() + Separator() + "\""});
        EXPECT_EQ(run.err, std::vector<std::string>{});
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), Dir() + Separator());
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Level"), "info");
    }
}

// The accepted side of the limit whose refused side, 127 characters, is among the refused values.
TEST_F(CliSet, LongestValueTheLibraryReadsIsAccepted) {
    const std::string longest(126, 'm');
    Run({{"set", "modules", longest}, 0, "Trace Modules", longest, {"Trace Modules = \"" + longest + "\""}, {}});
}

// The registry name and the short name both work. nullopt asks for the value to be gone, not
// empty, and the message differs by setting: a fixed default for the level, a derived directory
// for the other.
TEST_F(CliSet, UnsetRemovesTheValueAndNamesWhatComesBack) {
    const SetCase cases[] = {
        {{"unset", "Trace Level"}, 0, "Trace Level", std::nullopt,
         {"Trace Level removed: the next process writes back \"none\""}, {}},
        {{"unset", "directory"}, 0, "Trace Directory", std::nullopt,
         {"Trace Directory removed: the next process derives it from the installation data"}, {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Run(c);
    }
}

// Given in any characters (the arguments are UTF-8 here, wide on Windows),
// with '/' where Windows takes it: stored as given, in the platform's
// separators, ending in one (the event log's directory without one).
TEST_F(CliSet, DirectoriesAreStoredAsGivenInThePlatformsSeparators) {
    const std::u16string sep = WideOf(Separator());
    const std::u16string japan = u"\u65E5\u672C";
    const std::u16string unicode = WideOf(Dir()) + sep + u"Trace" + japan;
    // Made beforehand so that the warning about a missing directory cannot appear: the rows below
    // expect no error line, or only the one about unreadable characters.
    std::filesystem::create_directory(std::filesystem::path(unicode));
    std::string slashed = Dir();
    // On Linux the separator is '/' already and this changes nothing, so there the slashed rows
    // only test the separator at the end.
    for (char& c : slashed) {
        if (c == QD_PATH_SEPARATOR) c = '/';
    }
    // Where the narrow encoding (an ANSI code page) lacks the characters,
    // the tool shows them as '?' and processes cannot read the value.
    const std::optional<std::string> narrowJapan = NarrowOf(japan);
    // One '?' stands for each of the two characters when the narrow encoding has neither.
    const std::string shownUnicode = Dir() + Separator() + "Trace" + narrowJapan.value_or("??") + Separator();
    const std::vector<std::string> unreadableWarning = {
        "zururedu set: warning: processes read Trace Directory as ANSI code page text, which lacks some of its "
        "characters: they take it as missing"};
    // The first two rows differ only in a separator at the end and must store the same text, so
    // one is added when absent and not doubled when present.
    const struct {
        std::u16string given;
        std::u16string stored;
        std::string shown;
    } cases[] = {
        {unicode, unicode + sep, shownUnicode},
        {unicode + sep, unicode + sep, shownUnicode},
        {WideOf(slashed) + u"/", WideOf(Dir()) + sep, Dir() + Separator()},
        {WideOf(slashed), WideOf(Dir()) + sep, Dir() + Separator()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.given));
        ChildOptions options;
        options.utf8Arguments = true;
        ToolRun set = RunTool({"set", "directory", Utf8(c.given)}, options);
        EXPECT_EQ(set.exitCode, 0);
        EXPECT_EQ(set.out, std::vector<std::string>{"Trace Directory = \"" + c.shown + "\""});
        // Decided at run time, from the whole stored path, because the narrow encoding depends on
        // the system the test runs on. Either way the value is stored; only the warning and what
        // `config` shows differ.
        const bool readable = NarrowOf(c.stored).has_value();
        EXPECT_EQ(set.err, readable ? std::vector<std::string>{} : unreadableWarning);
        // Compared as UTF-16, since the narrow form could not show whether the characters
        // survived.
        EXPECT_EQ(StoredText(kSettingsKey, "Trace Directory"), c.stored);

        // `config` reads the setting in a process of its own, so what `set` wrote has to be
        // understood by a second run and not merely be present.
        ToolRun config = RunTool({"config"});
        if (readable) {
            EXPECT_EQ(LineAfter(config.out, "Trace Directory (directory): \"" + c.shown + "\", set"),
                      "    " + c.shown + " (set in Trace Directory)");
            EXPECT_NE(std::find(config.out.begin(), config.out.end(),
                                "trace files:         " + c.shown + "<yyyymmdd>_<hhmmss>.<mmm>_<process>_<pid>_COMM.TRC"),
                      config.out.end());
        } else {
            EXPECT_NE(std::find(config.out.begin(), config.out.end(),
                                "Trace Directory (directory): unreadable 0x00000001 (not a string, or not convertible)"),
                      config.out.end());
        }
    }

    // Here the separator at the end is dropped: "/events/" after the directory is stored as
    // "events" behind one platform separator. That directory does not exist, yet no warning is
    // expected, unlike for the trace directory.
    const struct {
        std::u16string given;
        std::u16string stored;
    } eventLogCases[] = {
        {unicode, unicode},
        {WideOf(slashed) + u"/events/", WideOf(Dir()) + sep + u"events"},
    };
    for (const auto& c : eventLogCases) {
        SCOPED_TRACE(Utf8(c.given));
        ChildOptions options;
        options.utf8Arguments = true;
        ToolRun set = RunTool({"set", "eventlog", Utf8(c.given)}, options);
        EXPECT_EQ(set.exitCode, 0);
        EXPECT_TRUE(set.err.empty());
        EXPECT_EQ(StoredText(kEventLogKey, "EventLogDirectory"), c.stored);
    }
}

// The event log's directory: what the library reads is what was set, up to
// its read budget of 274 bytes (136 characters and the terminator).
TEST_F(CliSet, EventLogDirectoryIsStoredWhereTheLibraryReadsIt) {
    const std::string wanted = Join(Dir(), "events");
    ToolRun set = RunTool({"set", "eventlog", wanted});
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(set.out, std::vector<std::string>{"EventLogDirectory = \"" + wanted + "\""});
    EXPECT_TRUE(set.err.empty());
    // Read from the event log's own key, which Run does not look at; the trace settings are under
    // another one.
    EXPECT_EQ(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"), wanted);
    ToolRun config = RunTool({"config"});
    EXPECT_NE(std::find(config.out.begin(), config.out.end(),
                        "event log directory: " + wanted +
                            " (set in EventLogDirectory (HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log))"),
              config.out.end());

    // Filled with 'e' to exactly 136 characters: a prefix of 40 gets 96 of them. The scratch path
    // with its separator has to be shorter than 136, because the subtraction is unsigned and would
    // wrap to a huge length.
    std::string longest = Join(Dir(), "");
    longest += std::string(136 - longest.size(), 'e');
    ToolRun atLimit = RunTool({"set", "EventLogDirectory", longest});
    EXPECT_EQ(atLimit.exitCode, 0);
    // Longer than the 136 characters and terminator that are expected, so the limit measured here
    // is the library's and not the buffer's.
    char16_t buffer[280] = {};
    // Asserted rather than expected, because the checks after it rely on the buffer having been
    // filled.
    ASSERT_EQ(GetEventLogDirectory(buffer, 280), 0u);
    EXPECT_EQ(std::u16string(buffer).size(), 136u);
    // The test does not make this directory itself, so finding it shows that it was made by the
    // calls above.
    EXPECT_TRUE(std::filesystem::is_directory(longest));

    // One character more, 137 in all, is refused with status 1, and the accepted value from before
    // must still be stored.
    ToolRun over = RunTool({"set", "eventlog", longest + "e"});
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_EQ(over.err, std::vector<std::string>{
                            "zururedu set: EventLogDirectory not changed: the library reads at most 136 characters of it"});
    EXPECT_EQ(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"), longest);

    ToolRun unset = RunTool({"unset", "eventlog"});
    EXPECT_EQ(unset.exitCode, 0);
    EXPECT_EQ(unset.out,
              std::vector<std::string>{"EventLogDirectory removed: the next event derives it from the installation data"});
    // Get returns an empty result for a value that is gone, so this tells removal from an empty
    // string.
    EXPECT_FALSE(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"));
}

}  // namespace
