// A look at a trace file together with what its buffer file still holds,
// for `zururedu tail`: read only, nothing changed, the process left running.
#ifndef ZURUREDU_BUFFER_VIEW_H
#define ZURUREDU_BUFFER_VIEW_H

#include <cstddef>
#include <cstdint>

enum class ViewStatus {
    kNoBuffer,    // no buffer file: the trace file is all there is
    kLive,        // its process holds it: the pieces committed so far, in order
    kEnded,       // its process ended without closing it: what a recovery would add
    kMalformed,   // not a buffer file of this build: only the trace file is shown
    kUnreadable,  // it could not be read now
};

struct BufferedView {
    uint64_t fileBytes;  // the first bytes of the trace file, then ...
    char* pieces;        // ... these (QDMemAlloc'd; FreeBufferedView)
    size_t size;
};

// Reads one consistent state of the trace file `tracePath` and its buffer.
ViewStatus ReadBufferedView(const char* tracePath, BufferedView* view);
void FreeBufferedView(BufferedView* view);

// Whether the trace file `tracePath` has a buffer file, and whether its
// process holds it. Changes nothing.
enum class BufferState {
    kNone,           // no buffer file, and no process has the trace file open
    kLive,           // its process runs and holds its buffer file
    kLiveWithout,    // its process runs without a buffer file: its buffered lines die with it
    kEnded,          // its process ended without closing it: a recovery is due
};
BufferState BufferStateOf(const char* tracePath);

#endif  // ZURUREDU_BUFFER_VIEW_H
