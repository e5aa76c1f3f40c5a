#include "lifecycle/trace_reset.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "settings/trace_settings.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"

namespace {
// Copies `text` with its terminator into a field that the gates of other
// threads read with atomic loads while the unload rewrites it.
void StoreGateText(char* field, const char* text) {
    do {
        __atomic_store_n(field++, *text, __ATOMIC_RELAXED);
    } while (*text++ != 0);
}
}  // namespace

uint32_t ResetTraceConfig(const UnloadBudget& budget) {
    QDMutexAcquire(DConfig.mutex);
    SetTraceState(ZURUREDU_STATE_OFF);
    // Calls of other threads may still be inside (on Linux the unload runs
    // while they trace): the sink waits for lines already being copied, and
    // the fields are reset with atomic stores, since those calls read them.
    TraceSinkClose(budget.sink);
    SetTraceLevel(0);
    __atomic_store_n(&DConfig.buflen, kDefaultBufferLength, __ATOMIC_RELAXED);
    __atomic_store_n(&DConfig.pid, 0u, __ATOMIC_RELAXED);
    StoreGateText(DConfig.modules, kModulesSetting.defaultText);
    __atomic_store_n(&DConfig.toDebugger, 0, __ATOMIC_RELAXED);
    DConfig.append = 1;
    __atomic_store_n(&DConfig.traceFile[0], 0, __ATOMIC_RELAXED);
    QDMutexRelease(DConfig.mutex);

    WaitForTraceLoaders(budget.loaderMilliseconds);
    uint32_t status = 0xFFFFFFFFu;
    if (DConfig.mutex != QD_NO_MUTEX) status = QDMutexDestroy(DConfig.mutex);
    DConfig.mutex = QD_NO_MUTEX;
    return status;
}

void ResetTraceRecordToNotLoaded() {
    const QDMutexHandle mutex = DConfig.mutex;
    std::memset(&DConfig, 0, sizeof DConfig);
    DConfig.level = kLevelNotLoaded;
    DConfig.mutex = mutex;
    SetTraceState(ZURUREDU_STATE_NOT_LOADED);
}
