#include "trace/line_header.h"

#include <cstdio>

#include "trace/dconfig.h"

size_t FormatTraceHeader(char* out, const QDLocalTime& t, uint32_t pid, uint32_t tid,
                         const char* module) {
    // The date reads year/day/month.
    int n = std::snprintf(out, kMaxTraceHeaderLength + 1,
                          "%04d/%02d/%02d %02d:%02d:%02d.%03hu [%06lu,%06lu]%-14.14s - ",
                          t.year, t.day, t.month, t.hour, t.minute, t.second, t.milliseconds,
                          static_cast<unsigned long>(pid), static_cast<unsigned long>(tid),
                          module ? module : "");
    return n < 0 ? 0 : static_cast<size_t>(n);
}

namespace {
TraceClockFunction g_clock = &QDTimeGetLocal;
TraceThreadIdFunction g_threadId = &qdsys::GetCurrentThreadId;
}  // namespace

size_t FormatTraceHeaderNow(char* out, const char* module) {
    QDLocalTime time = {};
    g_clock(&time);  // a failed query shows zeros
    return FormatTraceHeader(out, time, DConfig.pid, g_threadId(), module);
}

void SetTraceHeaderSources(TraceClockFunction clock, TraceThreadIdFunction threadId) {
    g_clock = clock ? clock : &QDTimeGetLocal;
    g_threadId = threadId ? threadId : &qdsys::GetCurrentThreadId;
}
