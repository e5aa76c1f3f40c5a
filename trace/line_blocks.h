// The trace file's buffer: whole lines and dumps of many threads gathered in
// 64 KiB blocks without a lock, and written to the file a block at a time.
//
// A thread reserves a chunk of the current block with one atomic add and
// fills it with whole pieces (lines or dumps) through its own cache line; the
// thread whose reservation crosses the block's end seals it: it waits for
// the copies in flight, packs the chunks' contents together and publishes
// the other block before it writes the sealed one. A block that is less than
// half full is carried into the next block instead of written, so writes
// stay near 64 KiB even when threads come and go. One thread's pieces reach
// the file in the order of its calls; a piece is never split or mixed.
//
// Limits: at most about 65,000 threads trace at once (the reservation counter
// has 16 bits); a piece larger than kMaxChunkedPiece is written by the slow
// path, by itself in one write, after the buffered lines.
#ifndef ZURUREDU_LINE_BLOCKS_H
#define ZURUREDU_LINE_BLOCKS_H

#include <cstddef>

constexpr size_t kTraceBlockSize = 65536;  // the trace file's buffer, and its largest write
constexpr size_t kTraceChunkSize = 4096;   // a reservation; more than a line with CR LF ends
constexpr size_t kMaxChunkedPiece = 4 * kTraceChunkSize;

// Where sealed blocks go. `write` returns false when the output has ended (a
// reader gone, a size limit): nothing more is written to it. `close` is
// called once, when no thread can write any more.
struct BlockOutput {
    bool (*write)(const char* bytes, size_t count);
    void (*close)();
};

namespace lineblocks {

// Allocates the two blocks and starts taking pieces for `output`. False when
// they cannot be allocated: pieces are dropped, and `output` is closed by Stop.
// REQUIRES: stopped (the initial state).
bool Start(BlockOutput output);

// Takes `length` bytes of `text`, one whole piece, stored as the platform's
// text files hold it. Dropped when the buffer is stopped. Any thread.
void Append(const char* text, size_t length);

// Writes everything taken so far. Any thread.
void Flush();

// Stops taking pieces, writes every complete one and closes the output.
// Waits at most `waitMilliseconds` for pieces whose copy is in flight; with
// `processEnding` (the other threads are gone) it waits for nothing and
// leaves out a piece whose writer ended in its copy, and frees nothing.
// Otherwise memory is freed only when no copy is left in flight. The output
// is closed unless a live thread still holds it. Returns whether no copy was
// left in flight and the output was closed.
bool Stop(unsigned waitMilliseconds, bool processEnding);

// In the child of a fork: forgets the parent's buffered pieces and threads
// (the parent writes them); the output is closed, and the buffer is stopped.
void ForgetInForkChild();

}  // namespace lineblocks

#endif  // ZURUREDU_LINE_BLOCKS_H
