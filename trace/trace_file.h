// The per-process trace file and the start-up banner.
#ifndef ZURUREDU_TRACE_FILE_H
#define ZURUREDU_TRACE_FILE_H

// Creates "<directory><time>_<process>_<pid>_COMM.TRC" when tracing is on.
// DConfig.traceFile holds the directory on entry and the full path after;
// a failure sets state off, empties traceFile and reports it.
// REQUIRES: the trace mutex is held.
void OpenTraceFile(const char* processName);

// The first line of every process, through the ordinary trace path.
void WriteStartupBanner(const char* processName);

#endif  // ZURUREDU_TRACE_FILE_H
