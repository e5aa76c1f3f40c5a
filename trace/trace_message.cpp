// DebugMessage / vDebugMessage: one trace line per call.
#include <cstdarg>
#include <cstring>

#include "platform/qd_platform.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"
#include "trace/settings_loader.h"
#include "trace/trace_gates.h"
#include "trace/trace_sink.h"

namespace {
constexpr size_t kLineBufferSize = 400;  // the longest line and its terminator
static_assert(kLineBufferSize > kMaxTraceHeaderLength + 2, "the widest header leaves room for a message");

// Formats and writes one line of a call that has passed the gates. Kept out
// of line so that a refused call pays for no stack frame of a line.
__attribute__((noinline)) void WriteTraceLine(const char* module, const char* format, va_list args) {
    char line[kLineBufferSize];
    size_t h = FormatTraceHeaderNow(line, module);
    // The platform's C library cuts the message; the last two bytes are set below either way.
    if (format) {
        QDFormatV(line + h, kLineBufferSize - h, format, args);
    } else {
        line[h] = 0;  // no format: an empty message
    }
    line[kLineBufferSize - 2] = '\n';
    line[kLineBufferSize - 1] = 0;
    size_t end = h + std::strlen(line + h);
    if (line[end - 1] != '\n') {
        line[end++] = '\n';
        line[end] = 0;
    }
    TraceSinkWrite(line, end);
}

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
