// The test support's child processes on Windows: arguments, environment,
// both output streams and the exit code.
#include "child_process.h"
#include "test_env.h"

#include <gtest/gtest.h>

// Runs the helper program echo_env through RunChild and compares everything that comes back. The
// helper's first two arguments name a variable to print and the exit code to return; the others
// are echoed in brackets. A variable in ChildOptions wins over the parent's, and without options
// the parent's value gets through.
TEST(Win32ChildProcess, ArgumentsEnvironmentOutputAndExitCodeRoundTrip) {
    SetTestEnv("ZRD_CHILD_VAR", "from parent");
    // Each argument tests one quoting rule. A final backslash could escape a closing quote, and an
    // empty argument would vanish if it were not quoted.
    const std::vector<std::string> args = {"ZRD_CHILD_VAR", "7", "plain", "two words", "say \"hi\"",
                                           "trail\\", "back\\\\slash", ""};
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "attached");
        ChildOptions options;
        options.env = {{"ZRD_CHILD_VAR", "from options"}};
        options.detached = detached;
        ChildResult result = RunChild("echo_env", args, options);
        EXPECT_EQ(result.exitCode, 7);
        EXPECT_EQ(result.out,
                  "ZRD_CHILD_VAR=from options\n[plain]\n[two words]\n[say \"hi\"]\n"
                  "[trail\\]\n[back\\\\slash]\n[]\n");
        EXPECT_EQ(result.err, "exit 7\n");
    }
    SetTestEnv("ZRD_CHILD_VAR", "");
}

TEST(Win32ChildProcess, ParentEnvironmentIsInherited) {
    SetTestEnv("ZRD_CHILD_INHERITED", "yes");
    ChildResult result = RunChild("echo_env", {"ZRD_CHILD_INHERITED", "0"});
    SetTestEnv("ZRD_CHILD_INHERITED", "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "ZRD_CHILD_INHERITED=yes\n");
}

TEST(Win32ChildProcess, MissingProgramIsNotStarted) {
    ChildResult result = RunChild("no_such_host", {});
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.out, "");
}
