// The memory of the trace file's buffer (docs/sink.md §2): one block of the
// heap holding the open block with its commit words and the written block
// with its piece ends. Offsets only, no pointer inside: the same layout can
// be a mapping of a file.
#ifndef ZURUREDU_SINK_REGION_H
#define ZURUREDU_SINK_REGION_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "trace/line_blocks.h"

constexpr size_t kGranuleSize = 16;  // pieces start on a granule; a commit word per granule
constexpr uint32_t kGranules = kTraceBlockSize / kGranuleSize;
static_assert(kGranules * kGranuleSize == kTraceBlockSize, "a block is whole granules");
static_assert(kMaxBufferedPiece % kGranuleSize == 0 && kMaxBufferedPiece <= kTraceBlockSize / 4,
              "a buffered piece is whole granules and leaves room in a block");

inline uint32_t GranulesFor(size_t bytes) { return static_cast<uint32_t>((bytes + kGranuleSize - 1) / kGranuleSize); }

struct SinkRegion {
    char openBlock[kTraceBlockSize];
    // The file bytes of the piece that starts at the granule, once its copy
    // is complete; 0 for every other granule.
    std::atomic<uint32_t> commits[kGranules];
    char writtenBlock[kTraceBlockSize];
    uint16_t pieceEnds[kGranules];  // end of each packed piece in the written block, less one
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "commit words need no lock");
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "commit words are words: they are waited on");

#endif  // ZURUREDU_SINK_REGION_H
