// The forms an event log file may take after a run that met failures.
#ifndef ZURUREDU_RELIABILITY_LOG_FILE_H
#define ZURUREDU_RELIABILITY_LOG_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "eventlog_test_helpers.h"


enum class LogFileShape {
    kAbsent,
    kEmpty,
    kHeaderOnly,
    kHeaderAndLines,
    kLinesWithoutHeader,  // the header write failed, a later event write did not
    kBroken,              // anything else: a cut header, a cut line, bytes that are no line
};
const char* ShapeName(LogFileShape shape);

// Reads the file at `path`; `lines` receives its event lines, each whole
// ("\r\n" at its end, a time stamp at its start).
LogFileShape ShapeOfLogFile(const std::string& path, std::vector<std::string>& lines);

// The event lines of the log files at `paths`, each of which must be absent,
// empty, its header alone, or its header and whole lines.
std::vector<std::string> WholeEventLogLines(const std::vector<std::string>& paths);

// One run of a failure loop over the event log: EventLogOpen for "Server",
// two EventLogWrite and EventLogClose, and what each returned.
struct EventLogRoundTrip {
    uint32_t opened = 0;
    uint32_t written[2] = {};
    bool nullAfterFailedOpen = true;
    bool nullAfterClose = true;

    void Run();
    // Every status is 0 or E_FAIL (each write fails after a failed open), the
    // handle is null after a failed open and after the close, and `lines` are
    // exactly the lines of the writes that reported success, in order; with
    // `nameMayBeEmpty` a line may show no executable name (reading it
    // failed). Returns the lines expected.
    std::vector<std::string> ExpectLinesOfSuccessfulWrites(const std::vector<std::string>& lines,
                                                           bool nameMayBeEmpty = false) const;
};

#endif  // ZURUREDU_RELIABILITY_LOG_FILE_H
