// The forms an event log file may take after a run that met failures.
#ifndef ZURUREDU_RELIABILITY_LOG_FILE_H
#define ZURUREDU_RELIABILITY_LOG_FILE_H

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

#endif  // ZURUREDU_RELIABILITY_LOG_FILE_H
