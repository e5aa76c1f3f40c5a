// Internal view of the trace configuration: the record, the open trace file,
// the level gate and the load/unload routines.
#ifndef ZURUREDU_DCONFIG_H
#define ZURUREDU_DCONFIG_H

#include <cstdint>
#include <cstdio>

#include "zururedu.h"

constexpr uint32_t kLevelNotLoaded = 123;  // `level` before the settings are read
constexpr uint32_t kTraceStreamBufferSize = 65536;
constexpr uint32_t kDefaultBufferLength = 32;

extern std::FILE* traceStream;    // the open trace file; only ResetTraceConfig closes it
extern char* traceStreamBuffer;   // its full-buffering block, freed after the stream closes


// `state` and `level` are read without the trace mutex by every trace call;
// these accessors make those single-word reads and writes atomic.
inline int32_t TraceState() { return __atomic_load_n(&DConfig.state, __ATOMIC_ACQUIRE); }
inline void SetTraceState(int32_t state) { __atomic_store_n(&DConfig.state, state, __ATOMIC_SEQ_CST); }
inline uint32_t TraceLevel() { return __atomic_load_n(&DConfig.level, __ATOMIC_RELAXED); }
inline void SetTraceLevel(uint32_t level) { __atomic_store_n(&DConfig.level, level, __ATOMIC_RELAXED); }

// True when tracing is on at all and `level` is at most the configured level.
inline bool TraceLevelPasses(uint32_t level) {
    uint32_t configured = TraceLevel();
    return configured != 0 && level <= configured;
}
inline bool TraceEnabled() { return TraceLevel() != 0; }

// Creates the trace mutex into DConfig.mutex; returns the layer's status.
uint32_t CreateTraceMutex();
// Closes the trace file, frees its buffer, resets DConfig and destroys the
// mutex. Returns QDMutexDestroy's status, or -1 when there was no mutex.
uint32_t ResetTraceConfig();

// Reads the settings once per process (under the trace mutex).
void LoadTraceConfig();

#endif  // ZURUREDU_DCONFIG_H
