// The trace directory a process would use now, found without writing
// anything back.
#ifndef ZURUREDU_CLI_TRACE_DIRECTORY_H
#define ZURUREDU_CLI_TRACE_DIRECTORY_H

#include <string>

struct TraceDirectory {
    std::string path;    // ends in the path separator; empty: no directory
    std::string source;  // where it comes from, or why there is none
};

// The library's rules: "Trace Directory" as read (a separator added when it
// lacks one), else <InstallData>/logs/, else none.
TraceDirectory ResolveTraceDirectory();

#endif  // ZURUREDU_CLI_TRACE_DIRECTORY_H
