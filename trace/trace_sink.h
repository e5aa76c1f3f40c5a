// Where finished trace output goes: the debugger channel or the trace file.
#ifndef ZURUREDU_TRACE_SINK_H
#define ZURUREDU_TRACE_SINK_H

#include <cstddef>

#include "platform/qd_platform.h"
#include "trace/line_blocks.h"

// Starts buffering trace output for `file`, which the sink owns from now on.
// False when the buffer cannot be allocated: the file stays open, with
// nothing written to it, until TraceSinkClose. REQUIRES: the trace mutex.
bool TraceSinkOpen(QDFileHandle file);

// Hands `length` bytes of terminated `text`, one line or one whole dump, to
// the sink in one piece: one OutputDebugStringA call, or into the trace
// file's buffer. Dropped when no trace file is open. Any thread, no lock.
void TraceSinkWrite(const char* text, size_t length);

// Writes what the trace file's buffer holds now.
void TraceSinkFlush();

// Writes the complete lines and closes the trace file within `budget`
// (docs/sink.md §10; the Windows process end, §11).
void TraceSinkClose(StopBudget budget);

// In the child of a fork: closes the inherited trace file without writing
// the parent's buffered lines.
void TraceSinkForgetInForkChild();

#endif  // ZURUREDU_TRACE_SINK_H
