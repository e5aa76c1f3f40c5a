// Reading the pieces a region holds, for a recovery and for a look at a
// live buffer: the checks that make a region from a file safe to read, and
// the walk over the open block's committed pieces (docs/sink.md §15).
#ifndef ZURUREDU_BUFFER_PIECES_H
#define ZURUREDU_BUFFER_PIECES_H

#include <cstddef>

#include "survival/sink_region.h"

// Every count and size in the region is within its block: the written
// block's piece ends rise to its size, each committed piece fits before the
// block's end, the phase is one of the phases. Only then is it read.
bool RegionIsWellFormed(const SinkRegion& region);

// The written block's size and piece ends alone: what a plan that writes
// the written block reads.
bool PackedBlockIsWellFormed(const SinkRegion& region);

enum class WalkExtent {
    kAllCommitted,     // a copy still under way is left out; the walk goes on after it
    kCommittedPrefix,  // up to the first piece not yet committed: a live buffer, read in order
};

// Calls `emit` with each committed piece of the open block in granule
// order. REQUIRES: RegionIsWellFormed.
void WalkCommittedPieces(const SinkRegion& region, WalkExtent extent,
                         void (*emit)(const char* bytes, size_t count, void* context), void* context);

#endif  // ZURUREDU_BUFFER_PIECES_H
