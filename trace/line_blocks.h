// The trace file's buffer: whole lines and dumps of many threads gathered in
// a 64 KiB block with one atomic add each, and written to the file a block
// at a time, in the order of the calls. The protocol, its invariants and its
// waits: docs/sink.md.
#ifndef ZURUREDU_LINE_BLOCKS_H
#define ZURUREDU_LINE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "survival/sink_region.h"

// What became of one write to the output.
enum class WriteOutcome {
    kWritten,  // every byte
    kFailed,   // part or none of it (a full disk): the output's size tells how much
    kEnded,    // the output takes nothing more (a reader gone, a size limit)
};

// Where sealed blocks go. `size` is the number of bytes in the output and
// `cut` takes it back to a size (false when it cannot): a failed write is cut
// back to its last whole piece, and a process end repairs a write whose
// writer is gone. `close` is called once, when no thread writes any more.
struct BlockOutput {
    WriteOutcome (*write)(const char* bytes, size_t count);
    uint64_t (*size)();
    bool (*cut)(uint64_t size);
    void (*close)();
};

// How long a stop waits (sink.md §10): for copies in flight, and for the
// output lock's holder to finish its write. The unload's own budgets are
// the lifecycle's (lifecycle/unload_budget.h).
struct StopBudget {
    unsigned copyMilliseconds;
    unsigned writeMilliseconds;
    bool processEnding;  // the Windows process end (sink.md §11): the other threads are ended
};

// Where the buffer's memory comes from: a region of a buffer file's mapping
// (sink.md §15), which `release` gives back at the stop (unmapped, the file
// removed) and `forgetInForkChild` drops in a fork child, or, with `region`
// null, the heap.
struct SinkMemory {
    SinkRegion* region;
    void (*release)();
    void (*forgetInForkChild)();
};

namespace lineblocks {

// Starts taking pieces for `output` into `memory` (zeroed when mapped). False
// when it cannot be allocated, or an earlier stop left a copy in flight
// (`memory` is then released): pieces are dropped, and `output` is closed
// by Stop. REQUIRES: stopped.
bool Start(BlockOutput output, SinkMemory memory = SinkMemory{});

// Takes `length` bytes of `text`, one whole piece, stored as the platform's
// text files hold it. Dropped when the buffer is stopped. Any thread.
void Append(const char* text, size_t length);

// Writes everything taken so far. Any thread.
void Flush();

// Stops taking pieces, writes every complete one and closes the output
// (sink.md §10; with `budget.processEnding`, the Windows process end, §11).
// Returns whether the output was closed with no piece left out.
bool Stop(StopBudget budget);

// In the child of a fork, or once no other thread can be inside the buffer:
// forgets the buffered pieces (a fork's parent writes them) and every
// thread's part, closes the output without writing, and leaves the buffer
// stopped (sink.md §12).
void ForgetInForkChild();

}  // namespace lineblocks

#endif  // ZURUREDU_LINE_BLOCKS_H
