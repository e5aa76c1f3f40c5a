// What the trace files in a trace directory are named: the load time, the
// process name and its id. The library makes the name, the tool finds it.
#ifndef ZURUREDU_TRACE_FILE_NAME_H
#define ZURUREDU_TRACE_FILE_NAME_H

// The name's format: year, month, day, hour, minute, second, milliseconds,
// the process name and the process id ("20261226_113249.096_host_29184_COMM.TRC").
// A macro, so that the caller's formatting is checked against its arguments.
#define ZURUREDU_TRACE_FILE_NAME_FORMAT "%04d%02d%02d_%02d%02d%02d.%03hu_%s_%lu_COMM.TRC"

// True for a trace file's name: one that starts with the load time
// "yyyymmdd_hhmmss.mmm_" (the rest may be cut, so only that part is looked
// at) and is not its buffer file's ("<name>.buffer").
bool IsTraceFileName(const char* name);

#endif  // ZURUREDU_TRACE_FILE_NAME_H
