// zururedu --version: the project version, on standard output.
#include <gtest/gtest.h>

#include "cli_tool.h"

namespace {

TEST(CliVersion, PrintsTheProjectVersion) {
    ToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{"zururedu " ZURUREDU_PROJECT_VERSION});
    EXPECT_TRUE(run.err.empty());
}

}  // namespace
