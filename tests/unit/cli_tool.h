// Runs the command-line tool as a child process and splits its output into
// lines (without their line ends, so Windows' CR LF compares like LF).
#ifndef ZURUREDU_TEST_CLI_TOOL_H
#define ZURUREDU_TEST_CLI_TOOL_H

#include <string>
#include <vector>

#include "child_process.h"

struct ToolRun {
    int exitCode = -1;
    bool timedOut = false;  // killed at the end of ChildOptions::timeoutSeconds
    std::vector<std::string> out;
    std::vector<std::string> err;
};

ToolRun RunTool(const std::vector<std::string>& args, const ChildOptions& options = {});

// The platform's separator as a string, and `name` inside `directory`.
std::string Separator();
std::string Join(const std::string& directory, const std::string& name);

// The line after the first line equal to `line`, or "" when there is none.
std::string LineAfter(const std::vector<std::string>& lines, const std::string& line);

// Texts the tool words differently on each platform.
std::string ExpectedSettingsStore();
std::string ExpectedDebuggerChannel();

#endif  // ZURUREDU_TEST_CLI_TOOL_H
