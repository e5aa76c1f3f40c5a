// The protocol of docs/sink.md; its sections are named where they are built.
#include "trace/line_blocks.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/qd_platform.h"
#include "platform/trace_heap.h"
#include "survival/seal_repair.h"
#include "survival/sink_region.h"
#include "trace/sink_checks.h"
#include "trace/sink_waits.h"

namespace {
constexpr uint64_t kStopped = uint64_t{1} << 62;  // sink.md §2: adds never carry it there
// Put in by a Flush or a large piece that seals the block: past the end, so
// that no add meets the end exactly after it (sink.md §6).
constexpr uint64_t kSealedBySwap = kGranules + 1;
// Text of a large piece per write when it cannot be written whole: its CR LF
// form fits in a block.
constexpr size_t kLargePieceSlice = kTraceBlockSize / 2;

// Control words, static and never freed (sink.md §2), each on its own line.
alignas(64) std::atomic<uint64_t> g_reserved{kStopped};
alignas(64) WaitedCounter g_generation;
// Read by every writer, written rarely.
alignas(64) std::atomic<uint32_t> g_sealerWaits{0};
SinkRegion* g_region = nullptr;
SinkMemory g_memory;  // where g_region came from
alignas(64) OutputLock g_lock;

// Guarded by g_lock.
BlockOutput g_output;
bool g_outputEnded;

// The reserved granules of a full block plus one, published by its sealer
// as soon as it knows them, for a stop that comes before the sealer has the
// lock; 0 when not known (sink.md §10 step 2).
std::atomic<uint32_t> g_fullAt{0};

// Set when a process end replaced the output lock's holder (sink.md §11):
// a holder the system marked ended that still runs touches nothing more.
std::atomic<uint32_t> g_holderReplaced{0};
std::atomic<uint32_t> g_holderParked{0};  // ... and that holder has parked

// The stop (sink.md §10).
std::atomic<int64_t> g_copyDeadline{0};  // steady-clock ticks; 0: copies are waited for without end
std::atomic<uint32_t> g_stopDuty{0};     // 1: the last block is left to the lock's holder
std::atomic<uint32_t> g_stopGranules{0};
std::atomic<uint32_t> g_closed{1};
std::atomic<bool> g_abandoned{false};  // a piece was left out inside its copy: its memory stays
std::atomic<bool> g_freeAtStop{true};  // not at a process end: the memory goes with the process

// A piece on its way: its text and its size in the file.
struct Piece {
    const char* text;
    size_t length;
    size_t size;
};

struct Packed {
    uint32_t size;
    uint32_t pieces;
};

// What the lock's holder is doing, in the region's notes, for a process end
// that finds it gone (sink.md §11) and for a recovery (§15): the count of
// changes moves first, so that a reader of a live buffer sees every change.
void NotePhase(SealPhase phase) {
    SealNotes& notes = g_region->notes;
    notes.changes.store(notes.changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    notes.phase.store(phase, std::memory_order_release);
}

// sink.md §11: a holder that was replaced waits for the process to end.
void ParkIfReplaced() {
    if (g_holderReplaced.load(std::memory_order_acquire) == 0 || g_lock.heldByCaller()) return;
    g_holderParked.store(1, std::memory_order_release);
    for (;;) QDWaitOnAddress(&g_holderReplaced, 1, QD_WAIT_FOREVER);
}

SinkClock::time_point CopyDeadline() {
    const int64_t ticks = g_copyDeadline.load(std::memory_order_acquire);
    return ticks == 0 ? kNoDeadline : SinkClock::time_point(SinkClock::duration(ticks));
}

// sink.md §5 step 2 and §10 step 3: the committed pieces of granules
// [0, granules) into the written block, in granule order. A piece still
// uncommitted at the stop's deadline is left out, and the walk goes on at
// the next committed piece (only a piece's first commit word is non-zero).
Packed PackBlock(SinkRegion& region, uint32_t granules) {
    Packed packed{0, 0};
    for (uint32_t at = 0; at < granules;) {
        ParkIfReplaced();
        const uint32_t size = WaitForNonZero(region.commits[at], g_sealerWaits, &CopyDeadline);
        if (size == 0) {
            g_abandoned.store(true, std::memory_order_relaxed);
            do {
                ++at;
            } while (at < granules && region.commits[at].load(std::memory_order_acquire) == 0);
            continue;
        }
        SINK_ASSERT(size <= kMaxBufferedPiece && at + GranulesFor(size) <= granules);  // I1
        std::memcpy(region.writtenBlock + packed.size, region.openBlock + size_t{at} * kGranuleSize, size);
        packed.size += size;
        region.pieceEnds[packed.pieces++] = static_cast<uint16_t>(packed.size - 1);
        at += GranulesFor(size);
    }
    SINK_ASSERT(packed.size <= kTraceBlockSize);  // I4
    return packed;
}

// sink.md §5 step 3 (I2): only the sealer touches them until the reopen.
void ClearCommits(SinkRegion& region, uint32_t granules) {
    for (uint32_t at = 0; at < granules; ++at) region.commits[at].store(0, std::memory_order_relaxed);
}

// Notes the write of `size` bytes about to be made (sink.md §11) and
// returns the output's size before it. REQUIRES: the output lock.
uint64_t NoteWrite(size_t size, bool block) {
    const uint64_t start = g_output.size();
    SealNotes& notes = g_region->notes;
    notes.writeStart.store(start, std::memory_order_relaxed);
    notes.writeSize.store(size, std::memory_order_relaxed);
    notes.writeIsBlock.store(block ? 1 : 0, std::memory_order_relaxed);
    NotePhase(kWriting);
    return start;
}

// sink.md §9: writes `count` bytes of whole pieces; `ends` gives each
// piece's end less one, or is null for one piece. A failed write is cut back
// to the end of the last piece it holds whole. REQUIRES: the output lock.
void WriteWholePieces(const char* bytes, size_t count, const uint16_t* ends, uint32_t pieces, bool block) {
    SINK_ASSERT(g_lock.heldByCaller());  // I3
    if (count == 0 || g_outputEnded) return;
    const uint64_t start = NoteWrite(count, block);
    SINK_STEP(SinkStep::kWriting);
    ParkIfReplaced();
    const WriteOutcome outcome = g_output.write(bytes, count);
    if (outcome != WriteOutcome::kWritten) {
        const uint64_t now = g_output.size();
        const uint64_t written = now > start ? now - start : 0;
        uint64_t whole = 0;
        if (!ends) whole = written >= count ? count : 0;
        for (uint32_t i = 0; ends && i < pieces && uint64_t{ends[i]} + 1 <= written; ++i) whole = uint64_t{ends[i]} + 1;
        if (now != start + whole && !g_output.cut(start + whole)) g_outputEnded = true;
        if (outcome == WriteOutcome::kEnded) g_outputEnded = true;
    }
    NotePhase(kIdle);
}

// sink.md §6: a piece too large to buffer, in one write: from the text
// itself when the file holds its bytes unchanged, else from a block of its
// file form; without memory for that block in slices through the written
// block, cut back to its start if one fails. REQUIRES: the output lock.
void WriteLargePiece(const Piece& piece) {
    if (piece.size == piece.length) {
        WriteWholePieces(piece.text, piece.length, nullptr, 1, false);
        return;
    }
    if (char* whole = static_cast<char*>(TraceAlloc(piece.size))) {
        QDTextFileCopy(whole, piece.text, piece.length);
        WriteWholePieces(whole, piece.size, nullptr, 1, false);
        TraceFree(whole);
        return;
    }
    if (g_outputEnded) return;
    const uint64_t start = NoteWrite(piece.size, false);
    const char* text = piece.text;
    for (size_t left = piece.length, slice; left > 0; text += slice, left -= slice) {
        slice = left < kLargePieceSlice ? left : kLargePieceSlice;
        char* end = QDTextFileCopy(g_region->writtenBlock, text, slice);
        ParkIfReplaced();
        const WriteOutcome outcome = g_output.write(g_region->writtenBlock, static_cast<size_t>(end - g_region->writtenBlock));
        if (outcome == WriteOutcome::kWritten) continue;
        if (!g_output.cut(start) || outcome == WriteOutcome::kEnded) g_outputEnded = true;
        break;
    }
    NotePhase(kIdle);
}

// sink.md §5 steps 2 and 3: packs the block's [0, granules) into the
// written block and clears their commit words, with the notes a process end
// and a recovery read (§11, §15). REQUIRES: the output lock.
void PackNoted(SinkRegion& region, uint32_t granules) {
    region.notes.sealingGranules.store(granules, std::memory_order_relaxed);
    NotePhase(kPacking);
    const Packed packed = PackBlock(region, granules);
    region.notes.packedSize.store(packed.size, std::memory_order_relaxed);
    region.notes.packedPieces.store(packed.pieces, std::memory_order_relaxed);
    NotePhase(kPacked);
    SINK_STEP(SinkStep::kSealPacked);
    ParkIfReplaced();
    ClearCommits(region, granules);
    NotePhase(kCleared);
}

// Writes the written block as the last packing noted it. REQUIRES: the output lock.
void WritePackedBlock(SinkRegion& region) {
    WriteWholePieces(region.writtenBlock, region.notes.packedSize.load(std::memory_order_relaxed), region.pieceEnds,
                     region.notes.packedPieces.load(std::memory_order_relaxed), true);
}

void CloseOutput() {
    ParkIfReplaced();
    if (g_output.close) g_output.close();
    g_output = BlockOutput{};
}

// sink.md §10 step 3: the output closed, the memory freed unless a writer
// may still copy into it. REQUIRES: the output lock, the sink stopped.
void FinishStop() {
    // Every piece is written: a recovery has nothing to add from here.
    if (g_region) g_region->notes.closed.store(1, std::memory_order_release);
    CloseOutput();
    // A piece left out may still be copied into the region, and at a process
    // end a replaced holder may still read it: then it stays.
    const bool inUse = g_abandoned.load(std::memory_order_relaxed) ||
                       (!g_freeAtStop.load(std::memory_order_relaxed) &&
                        g_holderReplaced.load(std::memory_order_relaxed) != 0);
    // Heap memory at a process end goes with the process.
    if (g_region && !inUse && (g_memory.release || g_freeAtStop.load(std::memory_order_relaxed))) {
        if (g_memory.release) {
            g_memory.release();
        } else {
            TraceFree(g_region);
        }
        g_region = nullptr;
    }
    g_closed.store(1, std::memory_order_release);
    QDWakeOnAddress(&g_closed, true);
}

// sink.md §10 step 3: the last sealer packs and writes what the stopped open
// block holds in [0, granules) and closes. REQUIRES: the output lock.
void SealLastBlock(uint32_t granules) {
    if (g_region && granules != 0) {
        PackNoted(*g_region, granules);
        WritePackedBlock(*g_region);
    }
    FinishStop();
}

// sink.md §10 step 4: the release, then a stop duty left to this thread. The
// lock's release and test and the duty's store and load are sequentially
// consistent: of the stop and this thread, one sees the other.
void ReleaseOutput() {
    ParkIfReplaced();
    g_lock.unlock();
    if (g_stopDuty.load(std::memory_order_seq_cst) == 0 || !g_lock.tryLock()) return;
    if (g_stopDuty.exchange(0, std::memory_order_acq_rel) != 0 && !g_closed.load(std::memory_order_acquire)) {
        SealLastBlock(g_stopGranules.load(std::memory_order_relaxed));
    }
    ReleaseOutput();
}

// sink.md §5 step 5: true when reopened with `granules` already taken; false
// when the sink was stopped meanwhile.
bool Reopen(uint32_t granules) {
    uint64_t reserved = g_reserved.load(std::memory_order_relaxed);
    SINK_ASSERT(reserved >= kGranules);
    g_fullAt.store(0, std::memory_order_relaxed);  // before the block of these granules opens
    while (reserved < kStopped) {
        if (g_reserved.compare_exchange_weak(reserved, granules, std::memory_order_release, std::memory_order_relaxed)) {
            g_generation.advance(false);
            return true;
        }
    }
    return false;
}

// sink.md §5: seals the full block whose reserved granules are [0, granules).
// `crossing`: the crosser's piece, first in the next block; `large`: a piece
// written after the block.
void Seal(uint32_t granules, const Piece* crossing, const Piece* large) {
    g_fullAt.store(granules + 1, std::memory_order_release);
    g_lock.lock();
    if (g_closed.load(std::memory_order_acquire)) {  // the stop wrote the block already
        ReleaseOutput();
        return;
    }
    SinkRegion& region = *g_region;
    SINK_STEP(SinkStep::kSealLocked);
    PackNoted(region, granules);
    // A piece left out at the stop may still be copied into: the block is
    // not reused, and the crosser's piece is written from its own text.
    const bool placeCrossing = crossing && !g_abandoned.load(std::memory_order_relaxed);
    uint32_t taken = 0;
    if (placeCrossing) {
        QDTextFileCopy(region.openBlock, crossing->text, crossing->length);
        region.commits[0].store(static_cast<uint32_t>(crossing->size), std::memory_order_relaxed);
        taken = GranulesFor(crossing->size);
    }
    ParkIfReplaced();
    const bool reopened = !g_abandoned.load(std::memory_order_relaxed) && Reopen(taken);
    // Stopped: the crosser's piece goes from its own text, so the block
    // must not hold it too for a recovery to append again (sink.md §15).
    if (!reopened && placeCrossing) region.commits[0].store(0, std::memory_order_relaxed);
    WritePackedBlock(region);
    if (!reopened && crossing) WriteLargePiece(*crossing);
    if (large) WriteLargePiece(*large);
    // Stopped while sealing: this thread is the last sealer (sink.md §10 step 2).
    if (!reopened) FinishStop();
    ReleaseOutput();
}

// sink.md §6: seals the open block with nothing crossing, for Flush (no
// `large`) and for a piece too large to buffer. False when stopped.
bool SealOpenBlock(const Piece* large) {
    for (;;) {
        const uint32_t generation = g_generation.load();
        uint64_t reserved = g_reserved.load(std::memory_order_acquire);
        // Exactly full: nobody has crossed, and nobody will; this seals it.
        while (reserved <= kGranules) {
            if (g_reserved.compare_exchange_weak(reserved, kSealedBySwap, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
                Seal(static_cast<uint32_t>(reserved), nullptr, large);
                return true;
            }
        }
        if (reserved >= kStopped) return false;
        // A seal in progress: its block is written before the next one, so
        // sealing the next one writes everything taken before this call.
        // This thread seals the next block itself (whose reopen wakes the
        // next waiter) or finds it full and waits again, so a wake is passed
        // on only while few wait (sink.md §8).
        g_generation.waitWhile(generation);
        g_generation.passOnWhileFew();
    }
}

// sink.md §4 steps 4 and 5.
void CopyPiece(uint32_t at, const char* text, size_t length, uint32_t size) {
    SinkRegion& region = *g_region;
    SINK_STEP(SinkStep::kReserved);
    QDTextFileCopy(region.openBlock + size_t{at} * kGranuleSize, text, length);
    SINK_STEP(SinkStep::kCopied);
    region.commits[at].store(size, std::memory_order_release);
    if (g_sealerWaits.load(std::memory_order_relaxed) != 0) QDWakeOnAddress(&region.commits[at], true);
}

void WaitForClosed(SinkClock::time_point deadline) {
    while (!g_closed.load(std::memory_order_acquire)) {
        const SinkClock::time_point now = SinkClock::now();
        if (now >= deadline) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        QDWaitOnAddress(&g_closed, 0, left < kSinkTimedWaitMs * 100 ? static_cast<uint32_t>(left) : kSinkTimedWaitMs * 100);
    }
}

// sink.md §11: from here a holder that still runs parks before its next
// write; a write it had begun is let finish (the output's size stays the
// same for the grace time) before its notes are read.
void ReplaceGoneHolder(SinkClock::time_point deadline) {
    g_holderReplaced.store(1, std::memory_order_seq_cst);
    uint64_t size = g_output.size();
    const SinkClock::time_point begun = SinkClock::now();
    for (SinkClock::time_point still = begun; SinkClock::now() < deadline;) {
        QDWaitOnAddress(&g_holderReplaced, 1, kSinkTimedWaitMs);
        const uint64_t now = g_output.size();
        if (now != size) {
            size = now;
            still = SinkClock::now();
            continue;
        }
        // Parked, or so long without a sign that it is ended indeed.
        const bool parked = g_holderParked.load(std::memory_order_acquire) != 0;
        if (SinkClock::now() - still >= std::chrono::milliseconds(kGoneHolderGraceMs) &&
            (parked || SinkClock::now() - begun >= std::chrono::milliseconds(kGoneHolderSilenceMs))) {
            return;
        }
    }
}

// sink.md §11: finishes what an output lock's holder that is gone had
// begun, by the rule a recovery follows (§15). Returns whether it was
// sealing the block that is still full (`reserved` past the end), whose
// pieces are then in the written block.
bool RepairGoneHolder(uint64_t reserved) {
    if (!g_region) return false;
    SinkRegion& region = *g_region;
    const uint32_t phase = region.notes.phase.load(std::memory_order_acquire);
    const uint64_t size = g_output.size();
    const SealRepair repair = PlanSealRepair(region.notes, size);
    if (repair.base != size && !g_output.cut(repair.base)) g_outputEnded = true;
    if (repair.writeBlock) WritePackedBlock(region);
    return reserved > kGranules && (phase == kPacked || phase == kCleared);
}
}  // namespace

namespace lineblocks {

bool Start(BlockOutput output, SinkMemory memory) {
    g_output = output;
    g_outputEnded = false;
    g_closed.store(0, std::memory_order_relaxed);
    g_stopDuty.store(0, std::memory_order_relaxed);
    g_copyDeadline.store(0, std::memory_order_relaxed);
    g_freeAtStop.store(true, std::memory_order_relaxed);
    g_fullAt.store(0, std::memory_order_relaxed);
    g_holderReplaced.store(0, std::memory_order_relaxed);
    g_holderParked.store(0, std::memory_order_relaxed);
    // A block with a copy in flight is never reused (sink.md §10).
    if (g_abandoned.load(std::memory_order_relaxed)) {
        if (memory.release) memory.release();
        return false;
    }
    SinkRegion* region = memory.region ? memory.region : static_cast<SinkRegion*>(TraceAlloc(sizeof(SinkRegion)));
    if (!region) return false;
    if (!memory.region) std::memset(static_cast<void*>(region), 0, sizeof *region);  // a mapping starts zeroed
    g_memory = memory;
    g_region = region;
    g_reserved.store(0, std::memory_order_release);
    return true;
}

void Append(const char* text, size_t length) {
    const size_t fileSize = QDTextFileSize(text, length);
    if (fileSize == 0) return;
    if (fileSize > kMaxBufferedPiece) {
        const Piece large{text, length, fileSize};
        SealOpenBlock(&large);
        return;
    }
    const uint32_t size = static_cast<uint32_t>(fileSize);
    const uint32_t count = GranulesFor(size);
    for (bool waited = false;; waited = true) {
        const uint32_t generation = g_generation.load();
        const uint64_t at = g_reserved.fetch_add(count, std::memory_order_acq_rel);  // sink.md §4 step 2
        SINK_ASSERT(at >= kStopped || at < kStopped / 2);  // I5
        // Got on after a wait: the next waiter may get on too (sink.md §8).
        if (waited && at <= kGranules) g_generation.passOn();
        if (at >= kStopped) return;
        if (at + count <= kGranules) {
            CopyPiece(static_cast<uint32_t>(at), text, length, size);
            return;
        }
        // The crosser; an add that starts exactly at the end when the block
        // filled exactly is the one crosser as well (sink.md §3).
        if (at <= kGranules) {
            const Piece crossing{text, length, size};
            Seal(static_cast<uint32_t>(at), &crossing, nullptr);
            return;
        }
        g_generation.waitWhile(generation);  // came late for this block
    }
}

void Flush() { SealOpenBlock(nullptr); }

bool Stop(StopBudget budget) {
    const bool processEnding = budget.processEnding;
    const SinkClock::time_point begun = SinkClock::now();
    const SinkClock::time_point copyDeadline = begun + std::chrono::milliseconds(budget.copyMilliseconds);
    const SinkClock::time_point writeDeadline = begun + std::chrono::milliseconds(budget.writeMilliseconds);
    g_freeAtStop.store(!processEnding, std::memory_order_relaxed);
    if (processEnding) QDWaitOnAddressStopUsing();  // sink.md §11
    const uint64_t reserved = g_reserved.exchange(kStopped, std::memory_order_acq_rel);
    // After the exchange: a packer that sees the deadline cannot reopen.
    g_copyDeadline.store(copyDeadline.time_since_epoch().count(), std::memory_order_release);
    SINK_STEP(SinkStep::kStopExchanged);
    if (reserved < kStopped) g_generation.advance(true);  // every late writer sees the stop
    // sink.md §10 step 2: a seal in progress writes the last block itself.
    // (Exactly full: nobody has crossed yet, and nobody will.)
    if (reserved > kGranules && reserved < kStopped) WaitForClosed(copyDeadline);
    if (g_closed.load(std::memory_order_acquire)) return !g_abandoned.load(std::memory_order_relaxed);
    // The open block's reserved granules: those its sealer published, or all
    // of them when a sealer that is not at work yet has not published them.
    const uint32_t fullAt = g_fullAt.load(std::memory_order_acquire);
    uint32_t granules = reserved <= kGranules ? static_cast<uint32_t>(reserved)
                        : reserved >= kStopped ? 0
                        : fullAt != 0         ? fullAt - 1
                                              : kGranules;
    const OutputLock::Result locked = g_lock.lockUntil(writeDeadline, processEnding);
    if (locked == OutputLock::Result::kTimedOut) {
        g_stopGranules.store(granules, std::memory_order_relaxed);
        g_stopDuty.store(1, std::memory_order_seq_cst);  // the pair of ReleaseOutput's load
        if (!g_lock.tryLock()) return false;
        if (g_stopDuty.exchange(0, std::memory_order_acq_rel) == 0) {
            ReleaseOutput();
            return g_closed.load(std::memory_order_acquire) && !g_abandoned.load(std::memory_order_relaxed);
        }
    } else if (locked == OutputLock::Result::kTakenOver) {
        ReplaceGoneHolder(writeDeadline);
        // A full block that another sealer waits to seal is packed all the same.
        if (RepairGoneHolder(reserved)) granules = 0;
    }
    if (!g_closed.load(std::memory_order_acquire)) SealLastBlock(granules);
    ReleaseOutput();
    return !g_abandoned.load(std::memory_order_relaxed);
}

void ForgetInForkChild() {
    g_reserved.store(kStopped, std::memory_order_relaxed);
    g_holderReplaced.store(0, std::memory_order_relaxed);
    g_holderParked.store(0, std::memory_order_relaxed);
    g_generation.forget();
    g_sealerWaits.store(0, std::memory_order_relaxed);
    g_lock.forget();
    g_stopDuty.store(0, std::memory_order_relaxed);
    g_abandoned.store(false, std::memory_order_relaxed);
    if (g_memory.forgetInForkChild) {
        g_memory.forgetInForkChild();
    } else {
        TraceFree(g_region);
    }
    g_memory = SinkMemory{};
    g_region = nullptr;
    CloseOutput();
    g_closed.store(1, std::memory_order_relaxed);
}

}  // namespace lineblocks
