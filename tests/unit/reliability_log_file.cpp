/*
 * Sorts an event log file into one of six shapes by its bytes, and checks one open, two writes and
 * a close against the lines such files hold. ShapeOfLogFile splits the text after the header into
 * lines, which WholeEventLogLines gathers over several paths. EventLogRoundTrip::Run keeps the
 * statuses in its fields, and ExpectLinesOfSuccessfulWrites holds them against the lines it is
 * given. Run has to come first: untouched fields read as success.
 */
#include "reliability_log_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "eventlog/event_log.h"
#include "eventlog/event_logger.h"
#include "eventlog_test_helpers.h"
#include "platform/qd_platform.h"
#include "test_env.h"

namespace {
const std::u16string kMessages[] = {u"first", u"second"};
}  // namespace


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
    // A file shorter than the header compares unequal, so a cut header is judged as an event line
    // below.
    const bool headed = bytes.compare(0, kEventLogHeader.size(), kEventLogHeader) == 0;
    lines = SplitLines(headed ? bytes.substr(kEventLogHeader.size()) : bytes);
    for (const std::string& line : lines) {
        // The size test comes first, as size() - 2 would wrap around for a shorter line.
        const bool whole = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 &&
                           !LeadingTimestamp(line).empty();
        if (!whole) return LogFileShape::kBroken;
    }
    if (!headed) return LogFileShape::kLinesWithoutHeader;
    return lines.empty() ? LogFileShape::kHeaderOnly : LogFileShape::kHeaderAndLines;
}

std::vector<std::string> WholeEventLogLines(const std::vector<std::string>& paths) {
    std::vector<std::string> all;
    for (const std::string& path : paths) {
        std::vector<std::string> lines;
        const LogFileShape shape = ShapeOfLogFile(path, lines);
        // A bad shape fails the test but does not stop it; the lines split from that file are
        // still gathered.
        EXPECT_TRUE(shape != LogFileShape::kBroken && shape != LogFileShape::kLinesWithoutHeader)
            << path << ": " << ShapeName(shape) << "\n" << ReadWholeFile(path);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

void EventLogRoundTrip::Run() {
    EventLogContext* handle = nullptr;
    opened = EventLogOpen(&handle, nullptr, u"Server", nullptr);
    nullAfterFailedOpen = opened == 0 || handle == nullptr;
    // Both writes run even after a failed open, so that their statuses can be checked too.
    for (size_t i = 0; i < 2; ++i) written[i] = EventLogWrite(handle, 4, kMessages[i].c_str(), LOG_TARV);
    EventLogClose(&handle);
    nullAfterClose = handle == nullptr;
}

std::vector<std::string> EventLogRoundTrip::ExpectLinesOfSuccessfulWrites(const std::vector<std::string>& lines,
                                                                          bool nameMayBeEmpty) const {
    EXPECT_TRUE(opened == 0 || opened == QD_E_FAIL) << opened;
    EXPECT_TRUE(nullAfterFailedOpen);
    EXPECT_TRUE(nullAfterClose);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(written[i] == 0 || written[i] == QD_E_FAIL) << written[i];
        if (opened == QD_E_FAIL) {
            EXPECT_EQ(written[i], QD_E_FAIL);
        }
        if (written[i] != 0) continue;
        // Counts lines, not writes: with written = {QD_E_FAIL, 0}, "second" is looked for in
        // lines[0].
        const size_t at = expected.size();
        // The time cannot be foretold, so it is taken from the line itself; a missing line gives
        // an empty stamp and fails the final comparison.
        const std::u16string stamp = at < lines.size() ? LeadingTimestamp(lines[at]) : u"";
        const LineValues values = {stamp, u"Server    ", u"E     ", kMessages[i]};
        const std::string unnamed = ExpectedLine(values, u"");
        const bool named = !(nameMayBeEmpty && at < lines.size() && lines[at] == unnamed);
        expected.push_back(named ? ExpectedLine(values, OwnExecutableName()) : unnamed);
    }
    EXPECT_EQ(lines, expected);
    return expected;
}
