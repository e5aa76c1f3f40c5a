// zururedu listen: the command line, and on Linux the one line that says
// there is nothing to listen to. The Windows channel: win32/win32_listen_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_tool.h"
#include "registry_sandbox.h"

namespace {

// Runs `zururedu listen` with argument lists it must refuse and, on Linux, with one that is well
// formed, and compares the status and both output streams exactly.
const char kUsage[] =
    "usage: zururedu listen [--pid N] [--module M] [--grep TEXT] [--output FILE] [--count N] [--time] [--global]";

TEST(CliListen, BadArgumentsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // after "zururedu listen: "
    };
    // 4294967296 is 2^32, one more than 32 bits hold: a parser that wrapped it would see 0. "12a"
    // starts with digits, so a number has to be read to its end and not just to the first letter.
    const Case cases[] = {
        {{"listen", "--count", "0"}, "--count takes a number of texts from 1"},
        {{"listen", "--count", "4294967296"}, "--count takes a number of texts from 1"},
        {{"listen", "--pid", "-1"}, "--pid takes a process id"},
        {{"listen", "--pid", "4294967296"}, "--pid takes a process id"},
        {{"listen", "--pid", "12a"}, "--pid takes a process id"},
        {{"listen", "--grep"}, "option --grep needs a value"},
        {{"listen", "--time", "now"}, "listen takes no operands"},
        {{"listen", "--colour"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        // All of standard error is compared, so a second complaint or a lost usage line fails as
        // well.
        EXPECT_EQ(run.err, (std::vector<std::string>{"zururedu listen: " + c.message, kUsage}));
    }
}

TEST(CliListen, LinuxSaysTheChannelIsStandardErrorAndCreatesNoFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has a channel to listen to";
#else
    ScratchDir scratch;
    const std::string output = scratch.file("listened.txt");
    // These options are well formed, so the refusal is about the platform and not the command
    // line: no usage line follows it, and the file named by --output must not have been created by
    // then.
    ToolRun run = RunTool({"listen", "--time", "--pid", "7", "--output", output});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu listen: on Linux the debugger channel is each "
                                                "process's standard error: nothing to listen to"});
    EXPECT_FALSE(std::filesystem::exists(output));
#endif
}

}  // namespace
