#include "survival/seal_repair.h"

SealRepair PlanSealRepair(const SealNotes& notes, uint64_t outputSize) {
    SealRepair repair{outputSize, false, true};
    if (notes.closed.load(std::memory_order_acquire) != 0) return SealRepair{outputSize, false, false};
    switch (notes.phase.load(std::memory_order_acquire)) {
        case kPacked:  // its commit words may be half cleared; the block was not reopened
            repair.writeBlock = true;
            repair.walk = false;
            break;
        case kCleared:
            repair.writeBlock = true;
            break;
        case kWriting: {
            const uint64_t start = notes.writeStart.load(std::memory_order_relaxed);
            if (outputSize != start + notes.writeSize.load(std::memory_order_relaxed)) {
                // Cut short: back to its start, and a block is written again;
                // a large piece's call had not returned, so it stays out.
                repair.base = start;
                repair.writeBlock = notes.writeIsBlock.load(std::memory_order_relaxed) != 0;
            }
            break;
        }
        default:  // idle, or packing: the open block is intact
            break;
    }
    return repair;
}
