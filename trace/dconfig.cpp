#include "trace/dconfig.h"

#include <cstddef>
#include <cstring>

#include "platform/qd_platform.h"
#include "trace/trace_alloc.h"
#include "trace/trace_sink.h"

static_assert(sizeof(DConfigRecord) == 536, "DConfig size is interface");
static_assert(offsetof(DConfigRecord, level) == 0, "DConfig layout");
static_assert(offsetof(DConfigRecord, buflen) == 4, "DConfig layout");
static_assert(offsetof(DConfigRecord, state) == 8, "DConfig layout");
static_assert(offsetof(DConfigRecord, mutex) == 12, "DConfig layout");
static_assert(offsetof(DConfigRecord, pid) == 16, "DConfig layout");
static_assert(offsetof(DConfigRecord, modules) == 20, "DConfig layout");
static_assert(offsetof(DConfigRecord, toDebugger) == 276, "DConfig layout");
static_assert(offsetof(DConfigRecord, append) == 278, "DConfig layout");
static_assert(offsetof(DConfigRecord, traceFile) == 280, "DConfig layout");
static_assert(sizeof(QDMutexHandle) == sizeof(DConfig.mutex), "the mutex field holds a layer handle");

extern "C" {
DConfigRecord DConfig = {kLevelNotLoaded, 0, ZURUREDU_STATE_NOT_LOADED, QD_NO_MUTEX, 0, {0}, 0, 0, {0}};
}

std::FILE* traceStream = nullptr;
char* traceStreamBuffer = nullptr;


static const char kTraceMutexName[] = "zururedu::DConfig.QDxTraceMutex";
static const uint32_t kTraceMutexFlags = 0x10000;
static const unsigned kUnloadDrainMilliseconds = 2000;

uint32_t CreateTraceMutex() { return QDMutexCreate(kTraceMutexName, kTraceMutexFlags, &DConfig.mutex); }

uint32_t ResetTraceConfig() {
    QDMutexAcquire(DConfig.mutex);
    SetTraceState(ZURUREDU_STATE_OFF);
    // Threads of the host may still be inside a write (on Linux the unload
    // runs while they do): wait for them. One that never comes back keeps
    // the stream and its buffer alive; the buffered lines are flushed anyway.
    const bool drained = TraceSinkDrain(kUnloadDrainMilliseconds);
    SetTraceLevel(0);
    DConfig.buflen = kDefaultBufferLength;
    DConfig.pid = 0;
    std::strcpy(DConfig.modules, "all");
    DConfig.toDebugger = 0;
    DConfig.append = 1;
    if (traceStream) {
        std::fflush(traceStream);
        if (drained) std::fclose(traceStream);
        traceStream = nullptr;
    }
    // Freed only now: the stream that used it is closed.
    if (drained) TraceFree(traceStreamBuffer);
    traceStreamBuffer = nullptr;
    DConfig.traceFile[0] = 0;
    QDMutexRelease(DConfig.mutex);

    uint32_t status = 0xFFFFFFFFu;
    if (DConfig.mutex != QD_NO_MUTEX) status = QDMutexDestroy(DConfig.mutex);
    DConfig.mutex = QD_NO_MUTEX;
    return status;
}
