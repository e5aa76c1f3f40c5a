#include "tools/cli/platform_notes.h"

std::string MachineSettingsStore() {
    return "the registry (32-bit view: HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node on 64-bit Windows)";
}

const char* DebuggerChannelName() { return "OutputDebugString"; }

const char* SessionZeroProcesses() { return "processes of session 0 (services)"; }
