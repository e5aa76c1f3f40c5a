#include "trace/line_blocks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/qd_platform.h"
#include "trace/trace_alloc.h"

namespace {
constexpr uint32_t kChunks = kTraceBlockSize / kTraceChunkSize;
static_assert(kChunks * kTraceChunkSize == kTraceBlockSize, "a block is whole chunks");
static_assert(kMaxChunkedPiece <= kTraceBlockSize / 2, "a chunked piece leaves room in a block");
constexpr size_t kCarryLimit = kTraceBlockSize / 2;  // a sealed block this small goes into the next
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
unsigned BlockOf(uint32_t state) { return GenerationOf(state) & 1; }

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

// Static and never freed: a thread that comes late touches only these
// before it learns that the block it wanted is sealed or the buffer stopped.
Chunk g_chunks[2][kChunks];
alignas(64) std::atomic<uint32_t> g_state{StateOf(0, kStopped)};
alignas(64) std::atomic<uint32_t> g_reservations{0};
alignas(64) std::atomic<uint32_t> g_outputLock{0};  // held while a block is sealed or written, and by Stop
char* g_bytes[2];       // the two blocks, from the heap while started
BlockOutput g_output;   // guarded by g_outputLock
bool g_outputEnded;     // guarded by g_outputLock

// The calling thread's reservation: bytes [next, end) of the block of `state`
// are its own, and the pieces of its span are counted in chunk `first`.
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

// A piece too large for a span, written in one write, so that a writer ended
// in the middle (at process end) leaves no part of it in the file: from the
// text itself when the file holds its bytes unchanged, else through a block
// of its file form. Without memory for that block, in slices through
// `scratch` (a block nobody else uses while the output lock is held).
void WriteLargePiece(const char* text, size_t length, char* scratch) {
    const size_t fileSize = QDTextFileSize(text, length);
    if (fileSize == length) return WriteOut(text, length);
    if (char* whole = static_cast<char*>(TraceAlloc(fileSize))) {
        QDTextFileCopy(whole, text, length);
        WriteOut(whole, fileSize);
        TraceFree(whole);
        return;
    }
    while (length > 0) {
        const size_t slice = length < kLargePieceSlice ? length : kLargePieceSlice;
        WriteOut(scratch, static_cast<size_t>(QDTextFileCopy(scratch, text, slice) - scratch));
        text += slice;
        length -= slice;
    }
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

// Moves the whole pieces of `block`, in chunk order, to `out` (the block
// itself, or the other one) and empties its chunks. Returns their size.
// `complete` turns false when a copy was still in flight at `deadline`: that
// piece is left out. REQUIRES: the block is sealed or the buffer stopped.
size_t PackChunks(unsigned block, char* out, const Clock::time_point* deadline, bool& complete) {
    size_t size = 0;
    for (uint32_t i = 0; i < kChunks; ++i) {
        Chunk& chunk = g_chunks[block][i];
        if (!WaitForCopy(chunk, deadline)) complete = false;
        const uint32_t used = chunk.used.load(std::memory_order_acquire);
        std::memmove(out + size, g_bytes[block] + i * kTraceChunkSize, used);
        size += used;
        chunk.used.store(0, std::memory_order_relaxed);
    }
    return size;
}

// Seals the block of `state` if it is still the open one: packs it, publishes
// the other block (carrying a small block into it when `carry`), writes the
// sealed bytes and then `large`, if given. False when `state` was not open.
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
    const unsigned block = BlockOf(state), other = block ^ 1;
    bool complete = true;
    size_t size = PackChunks(block, g_bytes[block], nullptr, complete);
    size_t carried = 0;
    if (carry && size <= kCarryLimit) {
        std::memcpy(g_bytes[other], g_bytes[block], size);
        carried = size;
        size = 0;
    }
    // The other block's last write is over: this thread holds the output lock.
    g_chunks[other][0].used.store(static_cast<uint32_t>(carried), std::memory_order_relaxed);
    const uint32_t next = StateOf(GenerationOf(state) + 1, kOpen);
    // The state before the counter: a thread that takes a chunk of the new
    // generation finds that generation open.
    if (g_state.compare_exchange_strong(sealing, next, std::memory_order_release, std::memory_order_relaxed)) {
        g_reservations.store(TagOf(next) << kTagShift | ChunksFor(carried), std::memory_order_release);
    }
    WriteOut(g_bytes[block], size);
    if (large) WriteLargePiece(large, largeLength, g_bytes[block]);
    UnlockOutput();
    return true;
}

// Copies a piece into the calling thread's span, unless the block has been
// sealed since `state` was read. The busy mark and the sealer's state change
// are both sequentially consistent: either the sealer waits for this copy,
// or this thread sees the block sealed and copies nothing.
bool CopyIntoSpan(Span& span, uint32_t state, const char* text, size_t length, uint32_t size) {
    Chunk& chunk = g_chunks[BlockOf(state)][span.first];
    chunk.busy.store(1, std::memory_order_seq_cst);
    if (g_state.load(std::memory_order_seq_cst) != state) {
        chunk.busy.store(0, std::memory_order_release);
        return false;
    }
    QDTextFileCopy(g_bytes[BlockOf(state)] + span.next, text, length);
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
    for (auto& block : g_chunks) {
        for (Chunk& chunk : block) {
            chunk.busy.store(0, std::memory_order_relaxed);
            chunk.used.store(0, std::memory_order_relaxed);
        }
    }
}

void FreeBlocks() {
    for (char*& bytes : g_bytes) {
        TraceFree(bytes);
        bytes = nullptr;
    }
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
    g_bytes[0] = static_cast<char*>(TraceAlloc(kTraceBlockSize));
    g_bytes[1] = g_bytes[0] ? static_cast<char*>(TraceAlloc(kTraceBlockSize)) : nullptr;
    if (!g_bytes[1]) {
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
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(processEnding ? 0 : waitMilliseconds);
    const bool locked = processEnding ? TryLockOutput() : LockOutput(&deadline);
    // At process end a holder of the lock is a thread that is gone.
    const bool outputFree = locked || processEnding;
    uint32_t state = g_state.load(std::memory_order_relaxed);
    while (!g_state.compare_exchange_weak(state, StateOf(GenerationOf(state) + 1, kStopped),
                                          std::memory_order_seq_cst)) {
    }
    // A block found sealing has a sealer that is gone or stuck: its chunks
    // may be half packed, so it is left out.
    bool complete = PhaseOf(state) != kSealing;
    if (outputFree && PhaseOf(state) == kOpen) {
        const unsigned block = BlockOf(state);
        char* packed = g_bytes[block ^ 1];  // free: its write is over, or its writer is gone
        WriteOut(packed, PackChunks(block, packed, &deadline, complete));
    }
    if (outputFree) CloseOutput();
    const bool released = outputFree && complete;
    // At process end the memory goes with the process; the heap's lock may
    // have been held by a thread that the system ended.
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
