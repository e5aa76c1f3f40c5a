// What differs between Linux and Windows in the tool's words: where the
// settings are stored and what the debugger channel is.
#ifndef ZURUREDU_CLI_PLATFORM_NOTES_H
#define ZURUREDU_CLI_PLATFORM_NOTES_H

#include <string>

// Where the machine root's values are kept: the store file (Linux) or the registry.
std::string MachineSettingsStore();
// The debugger channel: "standard error" or "OutputDebugString".
const char* DebuggerChannelName();
// The processes whose set-up failures reach the event log.
const char* SessionZeroProcesses();

#endif  // ZURUREDU_CLI_PLATFORM_NOTES_H
