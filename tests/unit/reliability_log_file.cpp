#include "reliability_log_file.h"

#include <filesystem>

#include "eventlog_test_helpers.h"
#include "test_env.h"


const char* ShapeName(LogFileShape shape) {
    switch (shape) {
        case LogFileShape::kAbsent: return "absent";
        case LogFileShape::kEmpty: return "empty";
        case LogFileShape::kHeaderOnly: return "header only";
        case LogFileShape::kHeaderAndLines: return "header and lines";
        case LogFileShape::kLinesWithoutHeader: return "lines without header";
        case LogFileShape::kBroken: return "broken";
    }
    return "?";
}

LogFileShape ShapeOfLogFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return LogFileShape::kAbsent;
    const std::string bytes = ReadWholeFile(path);
    if (bytes.empty()) return LogFileShape::kEmpty;
    const bool headed = bytes.compare(0, kEventLogHeader.size(), kEventLogHeader) == 0;
    lines = SplitLines(headed ? bytes.substr(kEventLogHeader.size()) : bytes);
    for (const std::string& line : lines) {
        const bool whole = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 &&
                           !LeadingTimestamp(line).empty();
        if (!whole) return LogFileShape::kBroken;
    }
    if (!headed) return LogFileShape::kLinesWithoutHeader;
    return lines.empty() ? LogFileShape::kHeaderOnly : LogFileShape::kHeaderAndLines;
}
