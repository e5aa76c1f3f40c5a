// DebugMessage / vDebugMessage: one trace line per call.
#include <cstdarg>

#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace/trace_gates.h"
#include "trace/trace_line.h"

namespace {
// The settings loaded on a first call, the remaining gates, the line. Out of
// line, so that the exported functions refuse a call by level without a frame.
__attribute__((noinline)) void TraceMessage(const char* module, uint32_t level, const char* format,
                                            va_list args) {
    if (TraceState() == ZURUREDU_STATE_NOT_LOADED) LoadTraceConfig();
    if (TraceGatesPass(module, level)) WriteTraceLine(module, format, args);
}

// True when a call cannot write: tracing is off, or the settings are loaded
// and the level does not pass. Cheap enough to run before va_start.
bool RefusedBeforeAnyWork(uint32_t level) {
    const int32_t state = TraceState();
    return state != ZURUREDU_STATE_NOT_LOADED && (state == ZURUREDU_STATE_OFF || !TraceLevelPasses(level));
}
}  // namespace

extern "C" int vDebugMessage(const char* module, uint32_t level, const char* format, va_list args) {
    if (!RefusedBeforeAnyWork(level)) TraceMessage(module, level, format, args);
    return 0;
}

extern "C" int DebugMessage(const char* module, uint32_t level, const char* format, ...) {
    if (RefusedBeforeAnyWork(level)) return 0;
    va_list args;
    va_start(args, format);
    TraceMessage(module, level, format, args);
    va_end(args);
    return 0;
}
