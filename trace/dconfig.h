// Internal view of the trace configuration: the record, the level gate, the
// trace mutex and the count of its loaders. The open trace file is the sink's
// (trace_sink.h); the unload's reset is the lifecycle's (lifecycle/trace_reset.h).
#ifndef ZURUREDU_DCONFIG_H
#define ZURUREDU_DCONFIG_H

#include <cstdint>

#include "zururedu.h"

constexpr uint32_t kLevelNotLoaded = 123;  // `level` before the settings are read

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
// Counts the calling thread, for its lifetime, as one that may take the trace
// mutex to load the settings, so that unload does not destroy the mutex under
// it. A scope that is not admitted (tracing is off: unload has begun) must
// not touch the mutex.
class TraceLoaderScope {
public:
    TraceLoaderScope();
    ~TraceLoaderScope();
    TraceLoaderScope(const TraceLoaderScope&) = delete;
    TraceLoaderScope& operator=(const TraceLoaderScope&) = delete;
    bool admitted() const { return admitted_; }

private:
    bool admitted_;
};

// Forgets loaders that do not exist any more (the child of a fork).
void ForgetTraceLoaders();
// Waits until no thread is inside a TraceLoaderScope, at most `milliseconds`.
void WaitForTraceLoaders(unsigned milliseconds);

#endif  // ZURUREDU_DCONFIG_H
