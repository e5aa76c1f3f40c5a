// The gates every trace call passes before the clock is read or anything is
// formatted.
#ifndef ZURUREDU_TRACE_GATES_H
#define ZURUREDU_TRACE_GATES_H

#include <cstdint>

#include "trace/dconfig.h"
#include "trace/module_filter.h"

// True when the settings give a place to write (a trace file or the debugger).
inline bool TraceHasSink() {
    return __atomic_load_n(&DConfig.traceFile[0], __ATOMIC_RELAXED) != 0 ||
           __atomic_load_n(&DConfig.toDebugger, __ATOMIC_RELAXED) != 0;
}

// In order of cost: tracing on, the level, a place to write, the module
// filter. They read the record without the lock, with atomic loads (unload
// may rewrite it meanwhile), so a refused call writes no shared memory.
inline bool TraceGatesPass(const char* module, uint32_t level) {
    return TraceState() != ZURUREDU_STATE_OFF && TraceLevelPasses(level) && TraceHasSink() &&
           TraceModulePasses(module);
}

#endif  // ZURUREDU_TRACE_GATES_H
