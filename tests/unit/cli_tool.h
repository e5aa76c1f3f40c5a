// Runs the command-line tool as a child process and splits its output into
// lines (without their line ends, so Windows' CR LF compares like LF).
#ifndef ZURUREDU_TEST_CLI_TOOL_H
#define ZURUREDU_TEST_CLI_TOOL_H

#include <optional>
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

// Narrow text as UTF-16; UTF-16 as narrow text, nullopt when the narrow
// encoding lacks one of its characters.
std::u16string WideOf(const std::string& narrow);
std::optional<std::string> NarrowOf(const std::u16string& text);
// A value of the machine root as it is stored, in UTF-16.
std::optional<std::u16string> StoredText(const std::string& key, const std::string& name);

// Texts the tool words differently on each platform.
std::string ExpectedSettingsStore();
std::string ExpectedDebuggerChannel();

#endif  // ZURUREDU_TEST_CLI_TOOL_H
