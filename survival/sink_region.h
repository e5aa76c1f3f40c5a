// The memory of the trace file's buffer (docs/sink.md §2): the open block
// with its commit words, the written block with its piece ends, and the
// notes of the seal in progress. Offsets only, no pointer inside: it lives
// in a buffer file's mapping (§15), or on the heap when there is none.
#ifndef ZURUREDU_SINK_REGION_H
#define ZURUREDU_SINK_REGION_H

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t kTraceBlockSize = 65536;    // the trace file's buffer, and its largest write of lines
constexpr size_t kMaxBufferedPiece = 16384;  // larger pieces are written by themselves (sink.md §6)
constexpr size_t kGranuleSize = 16;          // pieces start on a granule; a commit word per granule
constexpr uint32_t kGranules = kTraceBlockSize / kGranuleSize;
static_assert(kGranules * kGranuleSize == kTraceBlockSize, "a block is whole granules");
static_assert(kMaxBufferedPiece % kGranuleSize == 0 && kMaxBufferedPiece <= kTraceBlockSize / 4,
              "a buffered piece is whole granules and leaves room in a block");

inline uint32_t GranulesFor(size_t bytes) { return static_cast<uint32_t>((bytes + kGranuleSize - 1) / kGranuleSize); }

// What the output lock's holder is doing (sink.md §11, §15): a process end
// that finds it gone, and the recovery of a dead process, finish from here.
enum SealPhase : uint32_t {
    kIdle,     // no seal under way
    kPacking,  // packing the open block's [0, sealingGranules)
    kPacked,   // the written block holds packedSize bytes; commit words being cleared
    kCleared,  // commit words cleared; the crosser's piece and the reopen may follow
    kWriting,  // writing writeSize bytes at writeStart; writeIsBlock: the written block
    kSealPhases
};

// Written only by the output lock's holder. `changes` counts every change
// of phase, so that a reader of a live buffer can tell it read one state.
struct SealNotes {
    std::atomic<uint32_t> phase;
    std::atomic<uint32_t> changes;
    std::atomic<uint32_t> sealingGranules;
    std::atomic<uint32_t> packedSize;
    std::atomic<uint32_t> packedPieces;
    std::atomic<uint32_t> writeIsBlock;
    std::atomic<uint64_t> writeStart;
    std::atomic<uint64_t> writeSize;
    std::atomic<uint32_t> closed;  // 1: every piece is written and the output closed
    uint32_t unused[5];  // to a whole cache line: the blocks start at offset 64
};

struct SinkRegion {
    SealNotes notes;
    char openBlock[kTraceBlockSize];
    // The file bytes of the piece that starts at the granule, once its copy
    // is complete; 0 for every other granule.
    std::atomic<uint32_t> commits[kGranules];
    char writtenBlock[kTraceBlockSize];
    uint16_t pieceEnds[kGranules];  // end of each packed piece in the written block, less one
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "commit words need no lock");
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "commit words are words: they are waited on");
static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t), "notes are plain words in the buffer file");
static_assert(sizeof(SealNotes) == 64 && offsetof(SinkRegion, openBlock) == 64 && sizeof(SinkRegion) % 64 == 0,
              "one layout in the buffer file on every build");

#endif  // ZURUREDU_SINK_REGION_H
