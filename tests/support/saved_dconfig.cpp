/*
 * Snapshots the global trace record for one test, and closes the sink before putting the record
 * back.
 */
#include "saved_dconfig.h"

#include "lifecycle/unload_budget.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"

SavedDConfig::SavedDConfig() : saved_(DConfig) {
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
}

SavedDConfig::~SavedDConfig() {
    TraceSinkClose(kUnloadBudget.sink);
    const QDMutexHandle mutex = DConfig.mutex;
    // The copy was taken before the constructor could create a mutex, so its handle may be
    // QD_NO_MUTEX; the live handle has to be written over it.
    DConfig = saved_;
    DConfig.mutex = mutex;
}
