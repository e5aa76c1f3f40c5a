// The record's resets: at unload, and in the child of a fork.
#ifndef ZURUREDU_TRACE_RESET_H
#define ZURUREDU_TRACE_RESET_H

#include <cstdint>

// Closes the trace file, frees its buffer, resets DConfig and destroys the
// mutex once no first call can reach it. Returns QDMutexDestroy's status, or
// -1 when there was no mutex. With `processEnding` (Windows: the system has
// ended the other threads) nothing is waited for.
uint32_t ResetTraceConfig(bool processEnding = false);

// The child's reset of DConfig: as a fresh process has it (settings not
// loaded), the trace mutex kept. REQUIRES: no trace file open, no other
// thread using the record.
void ResetTraceRecordToNotLoaded();

#endif  // ZURUREDU_TRACE_RESET_H
