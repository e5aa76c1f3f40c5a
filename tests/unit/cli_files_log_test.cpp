// zururedu files / log, and the help and errors every command shares.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "cli_tool.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// Runs the tool's files and log commands against prepared directories, then checks the help and
// usage errors of the commands. Tests on files use a fixture whose sandbox, fresh for each test,
// supplies the scratch and event log directories; they must set up settings and files before
// calling RunTool. Each run is judged by its exit code and by the separate lines of standard
// output and standard error. The command tests need no sandbox, since they stop at help or at a
// usage error.
class CliFiles : public ::testing::Test {
protected:
    RegistrySandbox sandbox_;
};

TEST_F(CliFiles, TraceFilesNewestFirstWithTheirSizes) {
    const std::string dir = sandbox_.scratch().path();
    RegistrySandbox::SetSetting("Trace Directory", dir + Separator());
    struct File {
        const char* name;
        size_t size;
        int ageSeconds;
    };
    // The ages deliberately disagree with the times in the names: 12:05 is the youngest at 100
    // seconds, then 12:10 at 200, then 12:00 at 300. Sorting by name would therefore fail. The
    // last two entries must not be listed: one has no time stamp, the other has the extension but
    // no full stamp, while the cut name counts without an extension.
    const File files[] = {
        {"20240101_120000.000_host_1_COMM.TRC", 10, 300},
        {"20240101_120500.000_host_2_COMM.TRC", 2000, 100},
        {"20240101_121000.000_a-process-name-long-enough-to-lose-its", 0, 200},  // a cut name
        {"notes.txt", 5, 0},
        {"2024_not_a_trace.TRC", 5, 0},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const File& file : files) {
        WriteWholeFile(Join(dir, file.name), std::string(file.size, 'x'));
        // Set after the write, which would otherwise put the current time back.
        fs::last_write_time(Join(dir, file.name), now - std::chrono::seconds(file.ageSeconds));
    }
    // A directory is left out of the list even when its name fits a trace file.
    fs::create_directory(Join(dir, "20240101_130000.000_dir_3_COMM.TRC"));

    ToolRun run = RunTool({"files"});
    EXPECT_EQ(run.exitCode, 0);
    // Sizes are right-aligned in 12 columns, followed by two spaces and the full path.
    EXPECT_EQ(run.out, (std::vector<std::string>{
                           "        2000  " + Join(dir, "20240101_120500.000_host_2_COMM.TRC"),
                           "           0  " + Join(dir, "20240101_121000.000_a-process-name-long-enough-to-lose-its"),
                           "          10  " + Join(dir, "20240101_120000.000_host_1_COMM.TRC"),
                       }));
    // Then the lnav command of the directory, and of the event log once it exists;
    // each path is one word of the system's shell.
    const std::string quote = QD_PATH_SEPARATOR == '\\' ? "\"" : "'";
    // The hint goes to standard error, so standard output holds nothing but the list.
    const std::string lnav = "zururedu files: one timeline in lnav: lnav " + quote + Join(dir, "*.TRC") + quote;
    EXPECT_EQ(run.err, std::vector<std::string>{lnav});
    const std::string log = Join(sandbox_.logDir(), "vesk.log");
    fs::create_directories(sandbox_.logDir());
    // An empty log is enough: its existence alone adds it to the lnav command.
    WriteWholeFile(log, "");
    EXPECT_EQ(RunTool({"files"}).err, std::vector<std::string>{lnav + " " + quote + log + quote});
}

TEST_F(CliFiles, WithoutADirectoryThereIsNothingToList) {
    ToolRun run = RunTool({"files"});
    // A failure to find the directory gives 1, which keeps it apart from the 2 of a usage error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::vector<std::string>{
                           "zururedu files: no trace directory: Trace Directory is not set and no InstallData is found"});
}

TEST_F(CliFiles, LogShowsThePathAndTheLastLines) {
    const std::string log = Join(sandbox_.logDir(), "vesk.log");
    ToolRun none = RunTool({"log"});
    // Having no log yet is a normal state, so the command succeeds, still prints the path and
    // explains itself on standard error.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, std::vector<std::string>{log});
    EXPECT_EQ(none.err, std::vector<std::string>{"zururedu log: no event log yet: nothing has been recorded"});

    fs::create_directories(sandbox_.logDir());
    // The byte order mark and the carriage returns are in the file but must not appear in the
    // expected lines.
    WriteWholeFile(log, "\xEF\xBB\xBFheader\r\nrule\r\nfirst event\r\nsecond event\r\n");
    ToolRun two = RunTool({"log", "-n", "2"});
    EXPECT_EQ(two.exitCode, 0);
    // The limit counts log lines only; the path comes on top, so -n 2 prints three lines.
    EXPECT_EQ(two.out, (std::vector<std::string>{log, "first event", "second event"}));
    ToolRun all = RunTool({"log"});
    EXPECT_EQ(all.out, (std::vector<std::string>{log, "header", "rule", "first event", "second event"}));
}

// Something in the log's place that cannot be read is not an empty log.
TEST_F(CliFiles, ALogThatCannotBeReadIsAFailure) {
    const std::string log = Join(sandbox_.logDir(), "vesk.log");
    // A directory under the log's name makes reading fail with EISDIR on any account, which file
    // permissions would not do for root.
    fs::create_directories(log);
    ToolRun run = RunTool({"log"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, std::vector<std::string>{log});
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu log: cannot read " + log + ": " + std::strerror(EISDIR)});
}

TEST(CliCommands, EveryCommandHasHelp) {
    const char* const commands[] = {"config", "set", "unset", "trace", "dump", "files", "recover", "prune", "tail", "log", "listen"};
    for (const char* command : commands) {
        ToolRun run = RunTool({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        ASSERT_FALSE(run.out.empty()) << command;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(run.out[0].rfind(std::string("usage: zururedu ") + command, 0), 0u) << run.out[0];
        EXPECT_TRUE(run.err.empty()) << command;
    }
    ToolRun overview = RunTool({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    // The general help has one line per command and two more, 13 for the 11 commands above.
    EXPECT_EQ(overview.out.size(), 2 + std::size(commands));
}

TEST(CliCommands, AMistypedCommandOrOptionGetsTheNearestOne) {
    // Swapped or left-out letters get a suggestion, while "frobnicate" and "-x" are near nothing
    // and get none. Errors inside a command are followed by its usage line.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> err;  // the first lines of standard error
    } cases[] = {
        {{"--verison"}, {"zururedu: unknown option \"--verison\"; did you mean --version?"}},
        {{"--hepl"}, {"zururedu: unknown option \"--hepl\"; did you mean --help?"}},
        {{"confg"}, {"zururedu: unknown command \"confg\"; did you mean config?"}},
        {{"recvoer"}, {"zururedu: unknown command \"recvoer\"; did you mean recover?"}},
        {{"lgo"}, {"zururedu: unknown command \"lgo\"; did you mean log?"}},
        {{"frobnicate"}, {"zururedu: unknown command \"frobnicate\""}},
        {{"--frobnicate"}, {"zururedu: unknown option \"--frobnicate\""}},
        {{"log", "--hlep"}, {"zururedu log: unknown option --hlep; did you mean --help?", "usage: zururedu log [-n N]"}},
        {{"tail", "--folow", "x"},
         {"zururedu tail: unknown option --folow; did you mean --follow?", "usage: zururedu tail [--follow] FILE"}},
        {{"trace", "--levle", "3", "x"},
         {"zururedu trace: unknown option --levle; did you mean --level?",
          "usage: zururedu trace [--module M] [--level L] [--] TEXT..."}},
        {{"log", "-x"}, {"zururedu log: unknown option -x", "usage: zururedu log [-n N]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        // Must stop the test here on a shortfall, or the range below would run past the end of
        // err.
        ASSERT_GE(run.err.size(), c.err.size());
        EXPECT_EQ(std::vector<std::string>(run.err.begin(), run.err.begin() + c.err.size()), c.err);
    }
}

TEST(CliCommands, UnknownCommandsAndMissingOnesAreUsageErrors) {
    ToolRun unknown = RunTool({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    ASSERT_FALSE(unknown.err.empty());
    EXPECT_EQ(unknown.err[0], "zururedu: unknown command \"frobnicate\"");
    EXPECT_TRUE(unknown.out.empty());
    // No command at all is a usage error too, not a request for help.
    EXPECT_EQ(RunTool({}).exitCode, 2);
    // The command is known but takes no operands, so the error comes from config itself and shows
    // its usage.
    ToolRun extra = RunTool({"config", "now"});
    EXPECT_EQ(extra.exitCode, 2);
    EXPECT_EQ(extra.err, (std::vector<std::string>{"zururedu config: config takes no operands", "usage: zururedu config"}));
}

}  // namespace
