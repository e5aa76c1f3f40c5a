// zururedu trace / dump: output through the real library, and the report on
// standard error of where it went or which gate stopped it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>

#include "cli_tool.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "test_env.h"
#include "trace_lines.h"

namespace {

// "<header>" of every trace line: time, ids and the 14-column module.
const std::regex kTraceFileName(R"(^\d{8}_\d{6}\.\d{3}_zururedu(\.exe)?_\d+_COMM\.TRC$)");

// Module column and text of each line of a trace file.
std::vector<std::string> Bodies(const std::string& path) {
    std::vector<std::string> bodies;
    std::string bytes = ReadWholeFile(path);
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        std::string::size_type end = bytes.find('\n', start);
        // Without a further "\n", end is npos and the length is huge; substr cuts it to what is
        // left, so an unfinished last line is kept.
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        bodies.push_back(std::regex_match(line, m, kTraceLineHeader) ? m[3].str() + "|" + m[4].str() : "?" + line);
        // Needed before the step below: npos + 1 wraps to 0 and the loop would start again at the
        // first line.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return bodies;
}

// Googletest builds a new fixture object for each test, so each starts with a RegistrySandbox of
// its own. The tests write settings there, run the tool, and read the trace file from the
// sandbox's scratch directory.
class CliTrace : public ::testing::Test {
protected:
    // Ends in a separator, so that cutting Dir().size() characters off a reported path leaves the
    // bare file name.
    std::string Dir() const { return sandbox_.scratch().path() + Separator(); }
    void Configure(const std::map<std::string, std::string>& settings) {
        for (const auto& setting : settings) RegistrySandbox::SetSetting(setting.first, setting.second);
    }
    // The trace file named in "zururedu <command>: <what> to <path>".
    std::string ReportedFile(const ToolRun& run, const std::string& prefix) {
        // An ASSERT cannot be used in a function that returns a value. Failures are recorded here
        // and "" is returned, which callers must check before they open the file.
        EXPECT_EQ(run.err.size(), 1u);
        // rfind with position 0 can match only at the front, which makes this a test for how the
        // line starts. The directory is part of it, so a file traced anywhere else is refused.
        if (run.err.empty() || run.err[0].rfind(prefix + Dir(), 0) != 0) {
            ADD_FAILURE() << "report: " << (run.err.empty() ? "" : run.err[0]);
            return "";
        }
        std::string path = run.err[0].substr(prefix.size());
        EXPECT_TRUE(std::regex_match(path.substr(Dir().size()), kTraceFileName)) << path;
        return path;
    }
    RegistrySandbox sandbox_;
};

TEST_F(CliTrace, LineGoesToTheTraceFileAfterTheBanner) {
    Configure({{"Trace Level", "verbose"}, {"Trace Directory", Dir()}});
    ToolRun run = RunTool({"trace", "--module", "NET", "--level", "warning", "hello", "world"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.empty());
    std::string path = ReportedFile(run, "zururedu trace: traced to ");
    ASSERT_FALSE(path.empty());
    // Cuts the process name out of "<load time>_<process>_<pid>_COMM.TRC". The first 20 characters
    // are the time and its underscore; the backward search starts just before "_COMM.TRC" and
    // finds the underscore ahead of the id. This works with and without ".exe".
    std::string process = path.substr(Dir().size() + 20);
    process = process.substr(0, process.rfind('_', process.size() - 10));
    // The banner shows the settings in force: "verbose" appears as level 99, and the buffer length
    // as 32 although the test sets none. The two text operands arrive as one line, joined by a
    // space.
    EXPECT_EQ(Bodies(path),
              (std::vector<std::string>{
                  (process + "              ").substr(0, 14) + "|------ " + process +
                      " Inited ZURUREDU DConfig level=99  buflen=32  filename=" + path + " ------",
                  "NET           |hello world",
              }));
}

TEST_F(CliTrace, DumpShowsAtMostBufferLengthBytes) {
    Configure({{"Trace Level", "info"}, {"Trace Directory", Dir()}, {"Trace Buffer Length", "20"}});
    std::string data = sandbox_.scratch().file("data.bin");
    // 10 digits, 26 letters and 4 capitals make 40 bytes. With a buffer length of 20, the dump
    // holds one full row of 16 and one of 4.
    WriteWholeFile(data, "0123456789abcdefghijklmnopqrstuvwxyzABCD");
    ToolRun run = RunTool({"dump", "--module", "DB", "--title", "packet", data});
    EXPECT_EQ(run.exitCode, 0);
    std::string path = ReportedFile(run, "zururedu dump: dumped 20 of 40 bytes to ");
    ASSERT_FALSE(path.empty());
    std::vector<std::string> bodies = Bodies(path);
    ASSERT_EQ(bodies.size(), 5u);  // banner, title, two rows, the empty line that ends a dump
    // The address differs from run to run, so it is matched by pattern only. The length is that of
    // the whole data, 40, not the 20 bytes shown.
    EXPECT_TRUE(std::regex_match(bodies[1], std::regex(R"(DB            \|packet @ \S+ \(length=40\):)")))
        << bodies[1];
    EXPECT_EQ(bodies[2], "DB            |\t30 31 32 33 34 35 36 37 - 38 39 61 62 63 64 65 66  | 0123456789abcdef");
    // A short row keeps the columns of a full one: 11 characters of hex and 13 spaces fill the 24
    // before the dash, and the 4 text characters are padded to 16.
    EXPECT_EQ(bodies[3], "DB            |\t67 68 69 6a" + std::string(13, ' ') + "-" + std::string(25, ' ') +
                             " | ghij" + std::string(12, ' '));
    // The empty line has no trace header, so Bodies marks it with "?" and nothing follows.
    EXPECT_EQ(bodies[4], "?");
}

struct NowhereCase {
    const char* label;
    std::map<std::string, std::string> settings;  // "@": the scratch directory, "!": a missing one
    std::vector<std::string> args;
    std::string reason;  // after "zururedu trace: not traced: "; "@" and "!" as above
};

TEST_F(CliTrace, ReportNamesTheGateThatStoppedTheLine) {
    // This directory is not created, so the path is well formed but no trace file can be made in
    // it.
    const std::string missing = sandbox_.scratch().file("missing") + Separator();
    // Each case leaves one gate shut and sets what the gates before it need, so the reported
    // reason is unambiguous. A bare "trace" uses level 10 and module ZURUREDU. Levels with a name
    // are reported as number and name, such as 3 (warning), those without one, such as 5 and 7, by
    // number alone.
    const NowhereCase cases[] = {
        {"level none", {{"Trace Directory", "@"}}, {"trace", "x"}, "Trace Level is none"},
        {"level above", {{"Trace Directory", "@"}, {"Trace Level", "warning"}}, {"trace", "x"},
         "level 10 (info) is above Trace Level 3 (warning)"},
        {"numbered levels", {{"Trace Directory", "@"}, {"Trace Level", "5"}}, {"trace", "--level", "7", "x"},
         "level 7 is above Trace Level 5"},
        {"module filter", {{"Trace Directory", "@"}, {"Trace Level", "info"}, {"Trace Modules", "DB, NET"}},
         {"trace", "x"}, "Trace Modules \"DB, NET\" does not admit module ZURUREDU"},
        {"no directory", {{"Trace Level", "info"}}, {"trace", "x"},
         "tracing is off: no trace directory (Trace Directory is not set and no InstallData is found)"},
        {"missing directory", {{"Trace Directory", "!"}, {"Trace Level", "info"}}, {"trace", "x"},
         "tracing is off: no trace file could be created in ! (does the directory exist, and may this user "
         "write there?)"},
    };
    auto expand = [&](std::string text) {
        // Each search starts again at the front, so the inserted paths themselves must contain
        // neither "@" nor "!".
        for (std::string::size_type at; (at = text.find_first_of("@!")) != std::string::npos;) {
            text.replace(at, 1, text[at] == '@' ? Dir() : missing);
        }
        return text;
    };
    for (const NowhereCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& setting : c.settings) RegistrySandbox::SetSetting(setting.first, expand(setting.second));
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::vector<std::string>{"zururedu trace: not traced: " + expand(c.reason)});
        // The cases share one sandbox, so each has to take its settings back; a leftover directory
        // or level would open or shut a gate for the next one.
        for (const auto& setting : c.settings) RegistrySandbox::Remove(4, kSettingsKey, setting.first);
    }
}

TEST_F(CliTrace, DebuggerChannelGetsTheLineOnStandardError) {
#ifdef _WIN32
    GTEST_SKIP() << "OutputDebugString output is not a stream a child process can capture";
#else
    Configure({{"Trace Level", "error"}, {"Trace with OutputDebugString", "yes"}});
    // "--" ends the options, so the next word is traced as text although it starts with dashes.
    // Fatal passes a Trace Level of error, and since no Trace Directory is set the line goes to
    // the debugger channel alone.
    ToolRun run = RunTool({"trace", "--level", "fatal", "--", "--not-an-option"});
    EXPECT_EQ(run.exitCode, 0);
    // Trace line and report share standard error here, the line first. The checks below index
    // both, so any other count ends the test.
    ASSERT_EQ(run.err.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.err[0], m, kTraceLineHeader)) << run.err[0];
    EXPECT_EQ(m[3].str() + "|" + m[4].str(), "ZURUREDU      |--not-an-option");
    EXPECT_EQ(run.err[1], "zururedu trace: traced to the debugger channel (standard error)");
#endif
}

TEST_F(CliTrace, BadArgumentsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> err;
    };
    // Covers a bad value, a missing text, an unknown option and an option with its value missing.
    // No settings are made in this test, so exit code 2 also shows that the arguments are judged
    // before any tracing gate, which would give 1.
    const Case cases[] = {
        {{"trace", "--level", "loud", "x"},
         {"zururedu trace: \"loud\" is not a level name or a number from 0 to 99",
          "usage: zururedu trace [--module M] [--level L] [--] TEXT..."}},
        {{"trace"}, {"zururedu trace: trace needs a text", "usage: zururedu trace [--module M] [--level L] [--] TEXT..."}},
        {{"trace", "--colour", "x"},
         {"zururedu trace: unknown option --colour", "usage: zururedu trace [--module M] [--level L] [--] TEXT..."}},
        {{"dump", "--title"},
         {"zururedu dump: option --title needs a value",
          "usage: zururedu dump [--module M] [--level L] [--title T] FILE"}},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.err);
    }
    // From here on the command line is right and the file is at fault: exit code 1 and one
    // message, without the usage line.
    ToolRun directory = RunTool({"dump", sandbox_.scratch().path()});
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_EQ(directory.err, std::vector<std::string>{"zururedu dump: " + sandbox_.scratch().path() + " is a directory"});
    ToolRun missing = RunTool({"dump", sandbox_.scratch().file("absent.bin")});
    EXPECT_EQ(missing.exitCode, 1);
    // The reason is taken from strerror, so the expected text follows the wording of the system
    // the test runs on.
    EXPECT_EQ(missing.err, std::vector<std::string>{"zururedu dump: cannot open " + sandbox_.scratch().file("absent.bin") + ": " +
                                                 std::strerror(ENOENT)});
}

}  // namespace
