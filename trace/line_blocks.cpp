#include "trace/line_blocks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/qd_platform.h"
#include "settings/trace_alloc.h"

namespace {
constexpr uint32_t kChunks = kTraceBlockSize / kTraceChunkSize;
static_assert(kChunks * kTraceChunkSize == kTraceBlockSize, "a block is whole chunks");
static_assert(kMaxChunkedPiece <= kTraceBlockSize / 2, "a chunked piece leaves room in a block");
constexpr size_t kCarryLimit = kTraceBlockSize / 2;  // a sealed block this small goes into the next
// How long a process end waits for a copy or a write still being made.
constexpr unsigned kProcessEndWaitMilliseconds = 20;
// Text of a large piece per write when it cannot be written whole: its CR LF
// form fits in a block.
constexpr size_t kLargePieceSlice = kTraceBlockSize / 2;

// g_state: the generation of the open block, shifted, and the phase.
enum Phase : uint32_t { kOpen = 0, kSealing = 1, kStopped = 2 };
constexpr uint32_t kPhaseMask = 3;
constexpr unsigned kGenerationShift = 2;
uint32_t GenerationOf(uint32_t state) { return state >> kGenerationShift; }
uint32_t PhaseOf(uint32_t state) { return state & kPhaseMask; }
uint32_t StateOf(uint32_t generation, uint32_t phase) { return generation << kGenerationShift | phase; }

// g_reservations: the low bits of the generation it counts for, shifted, and
// the next free chunk. The tag keeps a late add from counting for a block
// that has been sealed and published again since.
constexpr unsigned kTagShift = 16;
constexpr uint32_t kIndexMask = (1u << kTagShift) - 1;
uint32_t TagOf(uint32_t state) { return GenerationOf(state) & kIndexMask; }
uint32_t ChunksFor(size_t bytes) { return static_cast<uint32_t>((bytes + kTraceChunkSize - 1) / kTraceChunkSize); }

struct alignas(64) Chunk {
    std::atomic<uint32_t> busy{0};  // 1 while a thread copies into the chunk
    std::atomic<uint32_t> used{0};  // bytes of whole pieces from its start; may run on into later chunks
};

constexpr size_t kNotPacked = ~size_t{0};

// Static and never freed: a thread that comes late touches only these
// before it learns that the block it wanted is sealed or the buffer stopped.
Chunk g_chunks[kChunks];
alignas(64) std::atomic<uint32_t> g_state{StateOf(0, kStopped)};
alignas(64) std::atomic<uint32_t> g_reservations{0};
alignas(64) std::atomic<uint32_t> g_outputLock{0};  // held while a block is sealed or written, and by Stop
// The two blocks, from the heap while started: threads copy their pieces
// into the chunks of the open block; a sealed block is packed into the
// written block, which is written while threads go on in the open one.
char* g_openBlock;
char* g_writtenBlock;
BlockOutput g_output;  // guarded by g_outputLock
bool g_outputEnded;    // guarded by g_outputLock
// What the holder of the output lock has done with the written block, for
// a process end that finds the holder gone: its packed size while the state
// is sealing (kNotPacked before the packing is complete), and the write it
// has still to make once the next block is open.
std::atomic<size_t> g_packedSize{kNotPacked};
std::atomic<size_t> g_pendingSize{0};       // bytes of the write in the output; 0: none
std::atomic<uint64_t> g_pendingStart{0};    // the output's size before that write
std::atomic<bool> g_pendingIsBlock{false};  // the written block, else a large piece

// The calling thread's reservation: bytes [next, end) of the open block of
// `state` are its own, and the pieces of its span are counted in chunk `first`.
struct Span {
    uint32_t state;  // never a state of a started buffer initially: generation 0 is never opened
    uint32_t first;
    uint32_t next;
    uint32_t end;
};
thread_local Span t_span;

using Clock = std::chrono::steady_clock;

// Spins briefly, then gives the processor away: the waits here last a copy,
// or at worst one block's write.
class Backoff {
public:
    void wait() {
        if (++spins_ > kSpins) std::this_thread::yield();
    }

private:
    static constexpr unsigned kSpins = 64;
    unsigned spins_ = 0;
};

bool TryLockOutput() {
    uint32_t unlocked = 0;
    return g_outputLock.load(std::memory_order_relaxed) == 0 &&
           g_outputLock.compare_exchange_strong(unlocked, 1, std::memory_order_acquire);
}

// Takes the output lock; false when `deadline` (if any) passed first.
bool LockOutput(const Clock::time_point* deadline) {
    Backoff backoff;
    while (!TryLockOutput()) {
        if (deadline && Clock::now() >= *deadline) return false;
        backoff.wait();
    }
    return true;
}

void UnlockOutput() { g_outputLock.store(0, std::memory_order_release); }

// REQUIRES: the output lock (or a process whose other threads are gone).
void WriteOut(const char* bytes, size_t count) {
    if (count != 0 && !g_outputEnded && !g_output.write(bytes, count)) g_outputEnded = true;
}

// Notes the write of `size` bytes about to be made, for a process end that
// finds this thread gone. REQUIRES: the output lock.
void NotePendingWrite(size_t size, bool block) {
    g_pendingStart.store(g_output.size(), std::memory_order_relaxed);
    g_pendingIsBlock.store(block, std::memory_order_relaxed);
    g_pendingSize.store(size, std::memory_order_release);
}

void ClearPendingWrite() { g_pendingSize.store(0, std::memory_order_release); }

// A piece too large for a span, written in one write, so that a writer ended
// in the middle (at process end) leaves no part of it in the file: from the
// text itself when the file holds its bytes unchanged, else through a block
// of its file form. Without memory for that block, in slices through the
// written block (nobody else uses it while the output lock is held).
void WriteLargePiece(const char* text, size_t length) {
    const size_t fileSize = QDTextFileSize(text, length);
    NotePendingWrite(fileSize, false);
    char* whole = fileSize == length ? nullptr : static_cast<char*>(TraceAlloc(fileSize));
    if (fileSize == length) {
        WriteOut(text, length);
    } else if (whole) {
        QDTextFileCopy(whole, text, length);
        WriteOut(whole, fileSize);
        TraceFree(whole);
    } else {
        for (size_t slice; length > 0; text += slice, length -= slice) {
            slice = length < kLargePieceSlice ? length : kLargePieceSlice;
            WriteOut(g_writtenBlock, static_cast<size_t>(QDTextFileCopy(g_writtenBlock, text, slice) - g_writtenBlock));
        }
    }
    ClearPendingWrite();
}

// Waits until no copy into `chunk` is in flight; false when `deadline` (if
// any) passed first.
bool WaitForCopy(const Chunk& chunk, const Clock::time_point* deadline) {
    Backoff backoff;
    while (chunk.busy.load(std::memory_order_seq_cst) != 0) {
        if (deadline && Clock::now() >= *deadline) return false;
        backoff.wait();
    }
    return true;
}

// Copies the whole pieces of the open block, in chunk order, into the
// written block and returns their size; the open block is left as it is.
// `complete` turns false when a copy was still in flight at `deadline`: that
// piece is left out. REQUIRES: the block is sealed or the buffer stopped.
size_t PackChunks(const Clock::time_point* deadline, bool& complete) {
    size_t size = 0;
    for (uint32_t i = 0; i < kChunks; ++i) {
        const Chunk& chunk = g_chunks[i];
        if (!WaitForCopy(chunk, deadline)) complete = false;
        const uint32_t used = chunk.used.load(std::memory_order_acquire);
        std::memcpy(g_writtenBlock + size, g_openBlock + i * kTraceChunkSize, used);
        size += used;
    }
    return size;
}

// Empties the open block's chunks but for `carried` bytes at its start.
void EmptyChunks(size_t carried) {
    for (Chunk& chunk : g_chunks) chunk.used.store(0, std::memory_order_relaxed);
    g_chunks[0].used.store(static_cast<uint32_t>(carried), std::memory_order_relaxed);
}

// Seals the open block of `state` if it is still open: packs it into the
// written block, opens it again for the next generation (carrying a small
// packed block back into it when `carry`), writes the packed bytes and then
// `large`, if given. False when `state` was not open.
bool Seal(uint32_t state, bool carry, const char* large, size_t largeLength) {
    LockOutput(nullptr);
    // From here no copy into the block begins (see CopyIntoSpan). A
    // compare-and-swap, like the publishing below: a Stop that gave up
    // waiting for the lock must not be undone.
    uint32_t sealing = StateOf(GenerationOf(state), kSealing);
    if (!g_state.compare_exchange_strong(state, sealing, std::memory_order_seq_cst)) {
        UnlockOutput();
        return false;
    }
    // The written block's last write is over: this thread holds the output lock.
    g_packedSize.store(kNotPacked, std::memory_order_relaxed);
    bool complete = true;
    size_t size = PackChunks(nullptr, complete);
    g_packedSize.store(size, std::memory_order_release);
    size_t carried = 0;
    if (carry && size <= kCarryLimit) {
        std::memcpy(g_openBlock, g_writtenBlock, size);
        carried = size;
        size = 0;
    }
    EmptyChunks(carried);
    if (size != 0) NotePendingWrite(size, true);
    const uint32_t next = StateOf(GenerationOf(state) + 1, kOpen);
    // The state before the counter: a thread that takes a chunk of the new
    // generation finds that generation open.
    if (g_state.compare_exchange_strong(sealing, next, std::memory_order_release, std::memory_order_relaxed)) {
        g_reservations.store(TagOf(next) << kTagShift | ChunksFor(carried), std::memory_order_release);
    }
    WriteOut(g_writtenBlock, size);
    ClearPendingWrite();
    if (large) WriteLargePiece(large, largeLength);
    UnlockOutput();
    return true;
}

// At process end, with the output lock's holder gone: writes what it sealed
// and had not yet written, so that no complete line is lost. A block being
// packed is packed again (the open block is intact until packing ends). A
// write it had begun and not finished (the output is not at its end) is cut
// off again; a block's write is then made again, a large piece (its call had
// not returned) left out. Copies still in flight are not waited for: their
// writers are gone too.
void WriteWhatAGoneSealerLeft(uint32_t state, const Clock::time_point& deadline) {
    if (PhaseOf(state) == kSealing) {
        const size_t packed = g_packedSize.load(std::memory_order_acquire);
        bool complete = true;
        WriteOut(g_writtenBlock, packed != kNotPacked ? packed : PackChunks(&deadline, complete));
        return;
    }
    const size_t pending = g_pendingSize.load(std::memory_order_acquire);
    if (pending == 0) return;
    const uint64_t start = g_pendingStart.load(std::memory_order_relaxed);
    const uint64_t now = g_output.size();
    if (now == start + pending) return;  // made whole
    if (now != start) g_output.cut(start);
    if (g_pendingIsBlock.load(std::memory_order_relaxed)) WriteOut(g_writtenBlock, pending);
}

// Copies a piece into the calling thread's span, unless the block has been
// sealed since `state` was read. The busy mark and the sealer's state change
// are both sequentially consistent: either the sealer waits for this copy,
// or this thread sees the block sealed and copies nothing.
bool CopyIntoSpan(Span& span, uint32_t state, const char* text, size_t length, uint32_t size) {
    Chunk& chunk = g_chunks[span.first];
    chunk.busy.store(1, std::memory_order_seq_cst);
    if (g_state.load(std::memory_order_seq_cst) != state) {
        chunk.busy.store(0, std::memory_order_release);
        return false;
    }
    QDTextFileCopy(g_openBlock + span.next, text, length);
    span.next += size;
    chunk.used.store(span.next - span.first * static_cast<uint32_t>(kTraceChunkSize), std::memory_order_release);
    chunk.busy.store(0, std::memory_order_release);
    return true;
}

// Takes chunks for `size` bytes in the open block. True when the calling
// thread got a span or sealed the block (its add crossed the block's end);
// false when it came too late for this block.
bool Reserve(uint32_t size, Span& span) {
    const uint32_t count = ChunksFor(size);
    const uint32_t reserved = g_reservations.fetch_add(count, std::memory_order_acq_rel);
    // The counter is published after its state, so this load sees that state or a later one.
    const uint32_t state = g_state.load(std::memory_order_acquire);
    if (PhaseOf(state) != kOpen || TagOf(state) != reserved >> kTagShift) return false;
    const uint32_t first = reserved & kIndexMask;
    if (first + count <= kChunks) {
        const uint32_t start = first * static_cast<uint32_t>(kTraceChunkSize);
        span = Span{state, first, start, start + count * static_cast<uint32_t>(kTraceChunkSize)};
        return true;
    }
    if (first > kChunks) return false;
    Seal(state, true, nullptr, 0);  // exactly one add crosses the end
    return true;
}

// Seals the open block, with `large` written after it. False when stopped.
bool SealOpenBlock(const char* large, size_t largeLength) {
    Backoff backoff;
    for (;;) {
        const uint32_t state = g_state.load(std::memory_order_acquire);
        if (PhaseOf(state) == kStopped) return false;
        if (PhaseOf(state) == kOpen && Seal(state, false, large, largeLength)) return true;
        backoff.wait();
    }
}

void WaitWhileStateIs(uint32_t state) {
    Backoff backoff;
    while (g_state.load(std::memory_order_acquire) == state) backoff.wait();
}

void ResetChunks() {
    for (Chunk& chunk : g_chunks) {
        chunk.busy.store(0, std::memory_order_relaxed);
        chunk.used.store(0, std::memory_order_relaxed);
    }
    g_packedSize.store(kNotPacked, std::memory_order_relaxed);
    g_pendingSize.store(0, std::memory_order_relaxed);
}

void FreeBlocks() {
    TraceFree(g_openBlock);
    TraceFree(g_writtenBlock);
    g_openBlock = g_writtenBlock = nullptr;
}

void CloseOutput() {
    if (g_output.close) g_output.close();
    g_output = BlockOutput{};
}
}  // namespace

namespace lineblocks {

bool Start(BlockOutput output) {
    g_output = output;
    g_outputEnded = false;
    g_openBlock = static_cast<char*>(TraceAlloc(kTraceBlockSize));
    g_writtenBlock = g_openBlock ? static_cast<char*>(TraceAlloc(kTraceBlockSize)) : nullptr;
    if (!g_writtenBlock) {
        FreeBlocks();
        return false;
    }
    ResetChunks();
    const uint32_t state = StateOf(GenerationOf(g_state.load(std::memory_order_relaxed)) + 1, kOpen);
    g_reservations.store(TagOf(state) << kTagShift, std::memory_order_relaxed);
    g_state.store(state, std::memory_order_release);
    return true;
}

void Append(const char* text, size_t length) {
    const size_t fileSize = QDTextFileSize(text, length);
    if (fileSize == 0) return;
    if (fileSize > kMaxChunkedPiece) {
        SealOpenBlock(text, length);
        return;
    }
    const uint32_t size = static_cast<uint32_t>(fileSize);
    Span& span = t_span;
    Backoff backoff;
    for (;;) {
        const uint32_t state = g_state.load(std::memory_order_acquire);
        if (PhaseOf(state) == kStopped) return;
        if (PhaseOf(state) == kOpen) {
            if (span.state == state && span.next + size <= span.end) {
                if (CopyIntoSpan(span, state, text, length, size)) return;
                continue;
            }
            // A counter still of the previous block is about to be published anew.
            if (g_reservations.load(std::memory_order_relaxed) >> kTagShift == TagOf(state)) {
                if (!Reserve(size, span)) WaitWhileStateIs(state);
                continue;
            }
        }
        backoff.wait();
    }
}

void Flush() { SealOpenBlock(nullptr, 0); }

bool Stop(unsigned waitMilliseconds, bool processEnding) {
    // At process end the other threads are ended, but not always at once
    // (under Wine they may still finish what they do): a short wait lets a
    // holder of the lock that is still running finish its write.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(processEnding ? kProcessEndWaitMilliseconds : waitMilliseconds);
    const bool locked = LockOutput(&deadline);
    // At process end a holder of the lock that did not finish is gone.
    const bool outputFree = locked || processEnding;
    uint32_t state = g_state.load(std::memory_order_relaxed);
    while (!g_state.compare_exchange_weak(state, StateOf(GenerationOf(state) + 1, kStopped),
                                          std::memory_order_seq_cst)) {
    }
    bool complete = true;
    if (outputFree && PhaseOf(state) != kStopped) {
        if (!locked) WriteWhatAGoneSealerLeft(state, deadline);
        // A block found sealing took no piece since; an open one is packed now.
        if (PhaseOf(state) == kOpen) WriteOut(g_writtenBlock, PackChunks(&deadline, complete));
    }
    if (outputFree) CloseOutput();
    const bool released = outputFree && complete;
    // At process end the memory goes with the process.
    if (released && !processEnding) FreeBlocks();
    if (locked) UnlockOutput();
    return released;
}

void ForgetInForkChild() {
    g_state.store(StateOf(GenerationOf(g_state.load(std::memory_order_relaxed)) + 1, kStopped),
                  std::memory_order_relaxed);
    g_outputLock.store(0, std::memory_order_relaxed);
    ResetChunks();
    FreeBlocks();
    CloseOutput();
}

}  // namespace lineblocks
