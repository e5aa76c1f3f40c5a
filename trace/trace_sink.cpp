#include "trace/trace_sink.h"

#include <cstdio>

#include "platform/qd_platform.h"
#include "trace/dconfig.h"

bool TraceHasSink() { return DConfig.traceFile[0] != 0 || DConfig.toDebugger != 0; }

void TraceSinkWrite(const char* text, size_t length) {
    if (DConfig.toDebugger) {
        qdsys::OutputDebugStringA(text);
    } else if (traceStream) {
        std::fwrite(text, 1, length, traceStream);
    }
}
