// What is left to do for a buffer whose output lock's holder is gone: the
// thread, at a Windows process end (docs/sink.md §11), or the whole process,
// for a recovery (§15). One rule for both.
#ifndef ZURUREDU_SEAL_REPAIR_H
#define ZURUREDU_SEAL_REPAIR_H

#include <cstdint>

#include "survival/sink_region.h"

struct SealRepair {
    uint64_t base;    // the output is cut back to this size (a write cut short) ...
    bool writeBlock;  // ... the written block is written ...
    bool walk;        // ... and then the open block's committed pieces
};

// From the seal notes and the output's size now.
SealRepair PlanSealRepair(const SealNotes& notes, uint64_t outputSize);

#endif  // ZURUREDU_SEAL_REPAIR_H
