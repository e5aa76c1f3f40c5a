// The per-process trace file and the start-up banner.
#ifndef ZURUREDU_TRACE_FILE_H
#define ZURUREDU_TRACE_FILE_H

#include <cstdint>

#include "settings/trace_settings.h"

// What a trace file is made of: the directory it goes in (with its final
// separator), the process it is for and how it is opened.
struct TraceFileRequest {
    const char* directory;
    const char* processName;
    uint32_t pid;
    bool append;
};

// Creates "<directory><time>_<process>_<pid>_COMM.TRC" into `path` and hands
// the open file to the sink. False on a failure, which is reported to the
// event log with the path and leaves `path` empty.
// REQUIRES: the trace mutex is held, the sink closed.
bool OpenTraceFile(const TraceFileRequest& request, char (&path)[kTracePathSize]);

// The first line of every process, a trace line of `processName`: the loaded
// `level` and `buflen`, and where the lines go (`traceFile`, or null for the
// debugger channel). The gates are the caller's.
void WriteStartupBanner(const char* processName, uint32_t level, uint32_t buflen, const char* traceFile);

#endif  // ZURUREDU_TRACE_FILE_H
