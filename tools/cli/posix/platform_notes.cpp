#include "tools/cli/platform_notes.h"

#include <cstdlib>

std::string MachineSettingsStore() {
    // The store's own rule: $QD_REGISTRY_DIR when set and not empty.
    const char* directory = std::getenv("QD_REGISTRY_DIR");
    std::string base = directory && *directory ? directory : QD_MACHINE_STORE_DIR;
    return base + "/machine.reg";
}

const char* DebuggerChannelName() { return "standard error"; }

const char* SessionZeroProcesses() { return "processes without a controlling terminal"; }
