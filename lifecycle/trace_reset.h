// The record's resets: at unload, and in the child of a fork.
#ifndef ZURUREDU_TRACE_RESET_H
#define ZURUREDU_TRACE_RESET_H

#include <cstdint>

#include "lifecycle/unload_budget.h"

// Closes the trace file within `budget`, frees its buffer, resets DConfig and
// destroys the mutex once no first call can reach it. Returns QDMutexDestroy's
// status, or -1 when there was no mutex.
uint32_t ResetTraceConfig(const UnloadBudget& budget = kUnloadBudget);

// The child's reset of DConfig: as a fresh process has it (settings not
// loaded), the trace mutex kept. REQUIRES: no trace file open, no other
// thread using the record.
void ResetTraceRecordToNotLoaded();

#endif  // ZURUREDU_TRACE_RESET_H
