// Where finished trace output goes: the debugger channel or the trace file.
#ifndef ZURUREDU_TRACE_SINK_H
#define ZURUREDU_TRACE_SINK_H

#include <cstddef>

// True when the settings give a place to write (a trace file or the debugger).
bool TraceHasSink();

// Hands `length` bytes of terminated `text` to the sink in one call; the
// stream's own lock keeps it whole. Dropped when tracing is off or the file
// is not open.
void TraceSinkWrite(const char* text, size_t length);

// Waits until no thread is inside TraceSinkWrite any more; call it after
// `state` has been set off. False when writers were still inside after
// `milliseconds` (a thread stopped mid-call): the stream must then stay open.
bool TraceSinkDrain(unsigned milliseconds);

// Forgets writers that do not exist any more (the child of a fork).
void TraceSinkForgetWriters();

#endif  // ZURUREDU_TRACE_SINK_H
