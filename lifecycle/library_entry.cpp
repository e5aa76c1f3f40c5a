/*
 * Ties the trace mutex to the library's life: attach creates it, detach destroys it through the
 * reset, and a fork holds it until parent and child each release it.
 */
#include "lifecycle/library_entry.h"

#include "lifecycle/trace_reset.h"
#include "platform/qd_platform.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"

namespace {
const void* g_moduleIdentity = nullptr;  // the entry routine's address, the module's token
}

void TraceLibraryAttach(const void* moduleIdentity) {
    g_moduleIdentity = moduleIdentity;
    CreateTraceMutex();
    QDModuleSetInitialized(g_moduleIdentity, 1);
}

void TraceLibraryDetach(bool processEnding) {
    QDModuleSetInitialized(g_moduleIdentity, 0);
    ResetTraceConfig(processEnding ? kProcessEndBudget : kUnloadBudget);
}

void TraceForkPrepare() { QDMutexAcquire(DConfig.mutex); }

void TraceForkParent() { QDMutexRelease(DConfig.mutex); }

void TraceForkChild() {
    // Comes before the record's reset, which requires that no trace file is open.
    TraceSinkForgetInForkChild();
    ForgetTraceLoaders();
    ResetTraceRecordToNotLoaded();
    // The reset kept the mutex handle, so this still releases the lock TraceForkPrepare took.
    QDMutexRelease(DConfig.mutex);
}
