/*
 * Converts between trace file bytes and the text that tests compare, with the platform's line end
 * kept in one constant. TraceFileLines splits on it, so an empty file gives no lines.
 */
#include "trace_lines.h"

#include <gtest/gtest.h>

#ifdef _WIN32
const char kTraceLineEnd[] = "\r\n";
#else
const char kTraceLineEnd[] = "\n";
#endif

// Ids take six or more digits because the header pads short ones with zeros and lets long ones
// grow.
const std::regex kTraceLineHeader(
    R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(\d{6,}),(\d{6,})\](.{14}) - (.*)$)");

std::vector<std::string> TraceFileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::string end = kTraceLineEnd;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t at = bytes.find(end, start);
        // EXPECT_NE records the failure but carries on, so the break below is what ends the loop.
        EXPECT_NE(at, std::string::npos) << "unterminated last line: " << bytes.substr(start);
        if (at == std::string::npos) break;
        lines.push_back(bytes.substr(start, at - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "bare line feed in " << lines.back();
        start = at + end.size();
    }
    return lines;
}

// On Windows "a\nb" becomes "a\r\nb"; characters other than the line feed pass through as they
// are.
std::string InTraceFileForm(const std::string& text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') {
            bytes += kTraceLineEnd;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

std::string VisibleLineEnds(const std::string& bytes) {
    std::string shown;
    for (char c : bytes) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += c;
        }
    }
    return shown;
}
