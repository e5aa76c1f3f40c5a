#include "trace/library_entry.h"

#include "platform/qd_platform.h"
#include "trace/dconfig.h"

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
