#include "trace_fixture.h"

#include <cstdio>
#include <cstring>

#include "trace/dconfig.h"
#include "trace/line_header.h"
#include "trace/trace_alloc.h"

namespace {
uint32_t g_threadId = kFixedThreadId;
QDStatus FixedClock(QDLocalTime* t) {
    *t = FixedTestTime();
    return QD_OK;
}
uint32_t FixedThreadId() { return g_threadId; }
}  // namespace

QDLocalTime FixedTestTime() { return QDLocalTime{2024, 3, 4, 7, 9, 5, 1, 42}; }

void SetFixedThreadId(uint32_t tid) { g_threadId = tid; }

std::string FixedHeader(const char* module, uint32_t pid, uint32_t tid) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "2024/07/03 09:05:01.042 [%06lu,%06lu]%-14.14s - ",
                  static_cast<unsigned long>(pid), static_cast<unsigned long>(tid), module);
    return buf;
}

void TraceFixture::SetUp() {
    saved_ = DConfig;
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    g_threadId = kFixedThreadId;
    SetTraceHeaderSources(&FixedClock, &FixedThreadId);
    DConfig.level = 99;
    DConfig.buflen = 32;
    DConfig.state = ZURUREDU_STATE_SET_UP;
    DConfig.pid = kFixedPid;
    std::strcpy(DConfig.modules, "all");
    DConfig.toDebugger = 0;
    DConfig.append = 1;
    std::strcpy(DConfig.traceFile, "captured");
    traceStream = std::tmpfile();
    ASSERT_NE(traceStream, nullptr);
}

void TraceFixture::TearDown() {
    if (traceStream) std::fclose(traceStream);
    traceStream = nullptr;
    SetTraceHeaderSources(nullptr, nullptr);
    QDMutexHandle mutex = DConfig.mutex;
    DConfig = saved_;
    DConfig.mutex = mutex;
}

std::string TraceFixture::Captured() {
    std::fflush(traceStream);
    long end = std::ftell(traceStream);
    std::string bytes(static_cast<size_t>(end), '\0');
    std::rewind(traceStream);
    size_t n = std::fread(&bytes[0], 1, bytes.size(), traceStream);
    bytes.resize(n);
    std::fseek(traceStream, 0, SEEK_END);
    return bytes;
}

void ResetToNotLoaded() {
    if (traceStream) std::fclose(traceStream);
    traceStream = nullptr;
    TraceFree(traceStreamBuffer);
    traceStreamBuffer = nullptr;
    QDMutexHandle mutex = DConfig.mutex;
    std::memset(&DConfig, 0, sizeof DConfig);
    DConfig.level = kLevelNotLoaded;
    DConfig.state = ZURUREDU_STATE_NOT_LOADED;
    DConfig.mutex = mutex;
}
