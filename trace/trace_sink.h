// Where finished trace output goes: the debugger channel or the trace file.
// The loader says which when it opens the sink; the sink keeps it until it
// closes.
#ifndef ZURUREDU_TRACE_SINK_H
#define ZURUREDU_TRACE_SINK_H

#include <cstddef>
#include <cstdint>

#include "platform/qd_platform.h"
#include "trace/line_blocks.h"

// Sends every piece to the debugger channel from now on, one
// OutputDebugStringA call each. REQUIRES: the trace mutex, the sink closed.
void TraceSinkOpenDebugger();

// Starts buffering trace output for `file`, open at `path` (a cut reopens
// nothing but names it, and the buffer file goes beside it) by process
// `pid`; the sink owns the file from now on. False when the buffer cannot be
// allocated: the file stays open, with nothing written to it, until
// TraceSinkClose. REQUIRES: the trace mutex, the sink closed.
bool TraceSinkOpenFile(const char* path, QDFileHandle file, uint32_t pid);

// Hands `length` bytes of terminated `text`, one line or one whole dump, to
// the sink in one piece: one OutputDebugStringA call, or into the trace
// file's buffer. Dropped when no trace file is open. Any thread, no lock.
void TraceSinkWrite(const char* text, size_t length);

// Writes what the trace file's buffer holds now.
void TraceSinkFlush();

// Writes the complete lines and closes the trace file within `budget`
// (docs/sink.md §10; the Windows process end, §11), and leaves the
// debugger channel.
void TraceSinkClose(StopBudget budget);

// In the child of a fork: closes the inherited trace file without writing
// the parent's buffered lines, and leaves the debugger channel.
void TraceSinkForgetInForkChild();

#endif  // ZURUREDU_TRACE_SINK_H
