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

// Copies `text` with its terminator into a field that the gates of other
// threads read with atomic loads while the unload rewrites it.
static void StoreGateText(char* field, const char* text) {
    do {
        __atomic_store_n(field++, *text, __ATOMIC_RELAXED);
    } while (*text++ != 0);
}

uint32_t CreateTraceMutex() { return QDMutexCreate(kTraceMutexName, kTraceMutexFlags, &DConfig.mutex); }

uint32_t ResetTraceConfig() {
    QDMutexAcquire(DConfig.mutex);
    SetTraceState(ZURUREDU_STATE_OFF);
    // Threads of the host may still be inside a trace call (on Linux the
    // unload runs while they do): wait for them. A call that never comes back
    // keeps every field it reads, and the stream with its buffer, as they
    // are; the buffered lines are flushed anyway (the stream's lock allows it).
    const bool drained = TraceSinkDrain(kUnloadDrainMilliseconds);
    SetTraceLevel(0);
    if (drained) {
        DConfig.buflen = kDefaultBufferLength;
        DConfig.pid = 0;
        StoreGateText(DConfig.modules, "all");
        __atomic_store_n(&DConfig.toDebugger, 0, __ATOMIC_RELAXED);
        DConfig.append = 1;
        if (traceStream) {
            std::fflush(traceStream);
            std::fclose(traceStream);
            traceStream = nullptr;
        }
        TraceFree(traceStreamBuffer);  // only now: the stream that used it is closed
        traceStreamBuffer = nullptr;
        __atomic_store_n(&DConfig.traceFile[0], 0, __ATOMIC_RELAXED);
    } else if (traceStream) {
        std::fflush(traceStream);
    }
    QDMutexRelease(DConfig.mutex);

    uint32_t status = 0xFFFFFFFFu;
    if (DConfig.mutex != QD_NO_MUTEX) status = QDMutexDestroy(DConfig.mutex);
    DConfig.mutex = QD_NO_MUTEX;
    return status;
}
