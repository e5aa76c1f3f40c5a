// Trace files as the tests read them: whole lines and their headers.
#ifndef ZURUREDU_TEST_TRACE_LINES_H
#define ZURUREDU_TEST_TRACE_LINES_H

#include <regex>
#include <string>
#include <vector>

// The line end a trace file holds: "\r\n" on Windows (text mode), "\n" elsewhere.
extern const char kTraceLineEnd[];

// A whole trace line: groups 1 pid, 2 thread id, 3 the 14-character module
// column, 4 the message.
extern const std::regex kTraceLineHeader;

// `text` as the trace file holds it: each "\n" is kTraceLineEnd.
std::string InTraceFileForm(const std::string& text);

// `bytes` with CR and LF shown as \r and \n, for a failure message.
std::string VisibleLineEnds(const std::string& bytes);

// Splits trace file bytes into lines. Adds a test failure for a last line
// without its line end and for a bare line feed inside a line.
std::vector<std::string> TraceFileLines(const std::string& bytes);

#endif  // ZURUREDU_TEST_TRACE_LINES_H
