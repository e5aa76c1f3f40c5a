// Command lines of child processes on Windows, shared by the test helpers
// that start them.
#ifndef ZURUREDU_TEST_WIN32_COMMAND_LINE_H
#define ZURUREDU_TEST_WIN32_COMMAND_LINE_H

#include <string>

// Narrow text of a code page (CP_UTF8, say) as UTF-16.
std::wstring Widen(const std::string& text, unsigned codePage);
// Narrow text of the ANSI code page as UTF-16.
std::wstring WidenAnsi(const std::string& text);

// Appends `argument` to `line` (after a blank unless `line` is empty),
// quoted so that the child's command-line parser gives it back unchanged.
void AppendQuotedArgument(std::wstring& line, const std::wstring& argument);

#endif  // ZURUREDU_TEST_WIN32_COMMAND_LINE_H
