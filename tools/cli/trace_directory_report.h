// The trace directory a process would use now, in the tool's words, found
// by the library's own rules without writing anything back.
#ifndef ZURUREDU_CLI_TRACE_DIRECTORY_REPORT_H
#define ZURUREDU_CLI_TRACE_DIRECTORY_REPORT_H

#include <string>

struct TraceDirectoryReport {
    std::string path;    // ends in the path separator; empty: no directory
    std::string source;  // where it comes from, or why there is none
};

TraceDirectoryReport DescribeTraceDirectory();

// The path of DescribeTraceDirectory; when there is none, throws the
// failure "no trace directory: <where it would come from>".
std::string TraceDirectoryInForce();

#endif  // ZURUREDU_CLI_TRACE_DIRECTORY_REPORT_H
