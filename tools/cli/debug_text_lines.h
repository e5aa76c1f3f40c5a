// The lines of a text received from the debugger channel, and the module
// column of a trace line among them.
#ifndef ZURUREDU_CLI_DEBUG_TEXT_LINES_H
#define ZURUREDU_CLI_DEBUG_TEXT_LINES_H

#include <optional>
#include <string>
#include <vector>

// `text` cut at each line feed, a carriage return before it dropped. A final
// line feed ends the last line and starts none: "a\n" is one line, "a\n\n"
// is "a" and "", and "" is one empty line.
std::vector<std::string> DebugTextLines(const std::string& text);

// The module column of a trace line ("2026/22/12 15:31:17.211 [025076,025078]DEMO-WORKER    - text")
// without its padding blanks; nullopt for a line that is not a trace line.
std::optional<std::string> TraceLineModule(const std::string& line);

#endif  // ZURUREDU_CLI_DEBUG_TEXT_LINES_H
