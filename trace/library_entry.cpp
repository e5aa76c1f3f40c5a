/*
 * Runs the library's work at load, at unload and around a fork. TraceForkPrepare takes the trace
 * mutex, and each side releases it: the parent in TraceForkParent, the child at the end of
 * TraceForkChildReset.
 */
#include "trace/library_entry.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "trace/dconfig.h"
#include "trace/module_filter.h"
#include "trace/trace_alloc.h"
#include "trace/trace_sink.h"

namespace {
const void* g_moduleIdentity = nullptr;  // the entry routine's address, the module's token
}

void TraceLibraryAttach(const void* moduleIdentity) {
    g_moduleIdentity = moduleIdentity;
    CreateTraceMutex();
    QDModuleSetInitialized(g_moduleIdentity, 1);
}

void TraceLibraryDetach() {
    QDModuleSetInitialized(g_moduleIdentity, 0);
    ResetTraceConfig();
}

std::FILE* TraceForkPrepare() {
    QDMutexAcquire(DConfig.mutex);
    return traceStream;
}

void TraceForkParent() { QDMutexRelease(DConfig.mutex); }

std::FILE* TraceForkChildTakeStream() {
    std::FILE* inherited = traceStream;
    traceStream = nullptr;
    return inherited;
}

void TraceForkChildReset() {
    TraceFree(traceStreamBuffer);  // its stream is closed by now
    traceStreamBuffer = nullptr;
    TraceSinkForgetWriters();
    ForgetModuleListMemo();
    // The handle is saved across the memset, because the child still has to release this mutex and
    // goes on using it.
    const QDMutexHandle mutex = DConfig.mutex;
    std::memset(&DConfig, 0, sizeof DConfig);
    // The memset left 0 here, which would read as tracing configured to none.
    DConfig.level = kLevelNotLoaded;
    DConfig.mutex = mutex;
    SetTraceState(ZURUREDU_STATE_NOT_LOADED);
    QDMutexRelease(mutex);
}
