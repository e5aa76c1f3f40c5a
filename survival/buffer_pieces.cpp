/*
 * Checks the counts of a region and walks its pieces. In the open block a piece's byte count
 * stands at its first granule, zero meaning not committed, and both the check and the walk jump
 * from one piece to the next by the granules that count covers. The walk does no bounds checks of
 * its own, so the region must have passed the check first.
 */
#include "survival/buffer_pieces.h"

namespace {
// Acquire keeps the reads of a piece's bytes from moving ahead of the read of its count.
uint32_t CommitAt(const SinkRegion& region, uint32_t at) { return region.commits[at].load(std::memory_order_acquire); }

bool CommitsAreWellFormed(const SinkRegion& region) {
    for (uint32_t at = 0; at < kGranules;) {
        const uint32_t piece = CommitAt(region, at);
        if (piece == 0) {
            ++at;
            continue;
        }
        if (piece > kMaxBufferedPiece || at + GranulesFor(piece) > kGranules) return false;
        at += GranulesFor(piece);
    }
    return true;
}
}  // namespace

bool PackedBlockIsWellFormed(const SinkRegion& region) {
    const SealNotes& notes = region.notes;
    const uint32_t size = notes.packedSize.load(std::memory_order_relaxed);
    const uint32_t pieces = notes.packedPieces.load(std::memory_order_relaxed);
    if (size > kTraceBlockSize || pieces > kGranules || (pieces == 0) != (size == 0)) return false;
    for (uint32_t i = 0, end = 0; i < pieces; ++i) {
        // An end is the offset of a piece's last byte, hence the 1. With size 25, ends 9 and 24
        // pass as pieces of 10 and 15 bytes; ends 9 and 9 fail, as the second piece would be
        // empty.
        const uint32_t next = uint32_t{region.pieceEnds[i]} + 1;
        if (next <= end || next > size || (i + 1 == pieces && next != size)) return false;
        end = next;
    }
    return true;
}

bool RegionIsWellFormed(const SinkRegion& region) {
    const SealNotes& notes = region.notes;
    const uint32_t phase = notes.phase.load(std::memory_order_relaxed);
    if (phase >= kSealPhases) return false;
    // The packed size and piece ends describe the written block only from
    // its packing on: a packing under way rewrites the ends of the last.
    const bool packed = phase == kPacked || phase == kCleared ||
                        (phase == kWriting && notes.writeIsBlock.load(std::memory_order_relaxed) != 0);
    if (packed && !PackedBlockIsWellFormed(region)) return false;
    return CommitsAreWellFormed(region);
}

void WalkCommittedPieces(const SinkRegion& region, WalkExtent extent,
                         void (*emit)(const char* bytes, size_t count, void* context), void* context) {
    for (uint32_t at = 0; at < kGranules;) {
        const uint32_t piece = CommitAt(region, at);
        if (piece == 0) {
            if (extent == WalkExtent::kCommittedPrefix) return;
            // Without a count the length of the gap is unknown, so the walk tries the next
            // granule.
            ++at;
            continue;
        }
        emit(region.openBlock + size_t{at} * kGranuleSize, piece, context);
        at += GranulesFor(piece);
    }
}
