// The trace file's buffer file (docs/sink.md §15): made beside the trace
// file when the sink starts, mapped as the sink's region, removed when the
// sink stops with every piece written.
#ifndef ZURUREDU_TRACE_BUFFER_FILE_H
#define ZURUREDU_TRACE_BUFFER_FILE_H

#include "platform/qd_platform.h"
#include "trace/line_blocks.h"

// Makes "<tracePath>.buffer" for the trace file open as `traceFile`. A
// region null when it cannot be made: the sink then buffers on the heap, as
// without survival. REQUIRES: the trace mutex, the sink stopped.
SinkMemory OpenBufferFile(const char* tracePath, QDFileHandle traceFile, uint32_t pid);

#endif  // ZURUREDU_TRACE_BUFFER_FILE_H
