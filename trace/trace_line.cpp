#include "trace/trace_line.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "trace/line_header.h"
#include "trace/trace_sink.h"

namespace {
constexpr size_t kLineBufferSize = 400;  // the longest line and its terminator
static_assert(kLineBufferSize > kMaxTraceHeaderLength + 2, "the widest header leaves room for a message");
}  // namespace

void WriteTraceLine(const char* module, const char* format, va_list args) {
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

void WriteTraceLineFormatted(const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteTraceLine(module, format, args);
    va_end(args);
}
