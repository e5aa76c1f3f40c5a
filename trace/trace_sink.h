// Where finished trace output goes: the debugger channel or the trace file.
#ifndef ZURUREDU_TRACE_SINK_H
#define ZURUREDU_TRACE_SINK_H

#include <atomic>
#include <cstddef>

// Counts the calling thread as inside a trace call for its lifetime, so
// that unload can wait before it rewrites the record and closes the stream.
// Open it once the gates have passed.
class TraceCallScope {
public:
    TraceCallScope();
    ~TraceCallScope();
    TraceCallScope(const TraceCallScope&) = delete;
    TraceCallScope& operator=(const TraceCallScope&) = delete;
    // False when tracing went off before the call was counted: do nothing.
    bool open() const { return open_; }

private:
    std::atomic<int>& writers_;
    bool open_;
};

// Hands `length` bytes of terminated `text` to the sink in one call; the
// stream's own lock keeps it whole. Dropped when the file is not open.
// REQUIRES: an open TraceCallScope.
void TraceSinkWrite(const char* text, size_t length);

// Waits until no thread is inside a TraceCallScope any more; call it after
// `state` has been set off. False when calls were still inside after
// `milliseconds` (a thread stopped mid-call): the record and the stream must
// then stay as they are.
bool TraceSinkDrain(unsigned milliseconds);

// Forgets writers that do not exist any more (the child of a fork).
void TraceSinkForgetWriters();

#endif  // ZURUREDU_TRACE_SINK_H
