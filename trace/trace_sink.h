// Where finished trace output goes: the debugger channel or the trace file.
#ifndef ZURUREDU_TRACE_SINK_H
#define ZURUREDU_TRACE_SINK_H

#include <cstddef>

// True when the settings give a place to write (a trace file or the debugger).
bool TraceHasSink();

// Hands `length` bytes of terminated `text` to the sink in one call; the
// stream's own lock keeps it whole. Dropped when the file is not open.
void TraceSinkWrite(const char* text, size_t length);

#endif  // ZURUREDU_TRACE_SINK_H
