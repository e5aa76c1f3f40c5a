/*
 * Splits a text from the debugger channel into lines and recognises which of them begin with a
 * trace line's header. The two functions are independent and keep no state: a caller can split a
 * text first and then ask for the module of a line. The header is matched strictly from left to
 * right against the constants of trace/line_header.h, so a change of the trace line's layout there
 * changes what is recognised here.
 */
#include "tools/cli/debug_text_lines.h"

#include "trace/line_header.h"

namespace {
const std::string kTimeSeparators = kTraceTimeSeparators;
const std::string kSeparator = kTraceMessageSeparator;  // between the module column and the message

// Plain comparison works for negative char values too, which std::isdigit does not accept.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a run of at least one digit from `at`, or npos.
std::string::size_type AfterDigits(const std::string& line, std::string::size_type at) {
    std::string::size_type end = at;
    while (end < line.size() && IsDigit(line[end])) ++end;
    // No digit at all counts as a mismatch, so an empty id is refused.
    return end > at ? end : std::string::npos;
}
}  // namespace

// Yields at least one line, as the body runs before the test: "" gives one empty line, "a\r\n\nb"
// gives "a", "" and "b".
std::vector<std::string> DebugTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    do {
        std::string::size_type end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Only a CR directly before a newline is part of the line end; one at the end of an
        // unterminated last line stays.
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // A final newline puts start at text.size(), which ends the loop without adding an empty
        // line after it.
        start = end == std::string::npos ? text.size() + 1 : end + 1;
    } while (start < text.size());
    return lines;
}

// Gives the module column of a line shaped as time, bracketed pair of ids, padded module,
// separator; nullopt for any other. A name longer than the column comes back cut to
// kTraceModuleWidth.
std::optional<std::string> TraceLineModule(const std::string& line) {
    // The time: digits and its separators up to the ids' bracket.
    const std::string::size_type open = line.find(kTraceIdsOpen);
    // A bracket at position 0 means there is no time before it.
    if (open == std::string::npos || open == 0) return std::nullopt;
    for (std::string::size_type i = 0; i < open; ++i) {
        if (!IsDigit(line[i]) && kTimeSeparators.find(line[i]) == std::string::npos) return std::nullopt;
    }
    std::string::size_type at = AfterDigits(line, open + 1);
    if (at == std::string::npos || at >= line.size() || line[at] != kTraceIdSeparator) return std::nullopt;
    at = AfterDigits(line, at + 1);
    if (at == std::string::npos || at >= line.size() || line[at] != kTraceIdsClose) return std::nullopt;
    const std::string::size_type column = at + 1;
    // The length test must come first: compare throws when its start lies past the end of the
    // line.
    if (line.size() < column + kTraceModuleWidth + kSeparator.size() ||
        line.compare(column + kTraceModuleWidth, kSeparator.size(), kSeparator) != 0)
        return std::nullopt;
    std::string module = line.substr(column, kTraceModuleWidth);
    // Removes the column's padding. For an all-blank column the search gives npos, and npos + 1
    // wraps to 0, so the result is an empty name rather than nullopt.
    module.erase(module.find_last_not_of(' ') + 1);
    return module;
}
