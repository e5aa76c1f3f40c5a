// What differs between Linux and Windows in the tool's words: where the
// settings are stored and what the debugger channel is.
#ifndef ZURUREDU_CLI_PLATFORM_NOTES_H
#define ZURUREDU_CLI_PLATFORM_NOTES_H

#include <string>

#include "platform/qd_platform.h"

// Where the machine root's values are kept: the store file (Linux) or the registry.
std::string MachineSettingsStore();
// The debugger channel: "standard error" or "OutputDebugString".
const char* DebuggerChannelName();
// The system's words for a status of a file or registry call ("No space left
// on device"); for a store that cannot be parsed, the line and what is wrong
// there. "" when the system has none.
std::string SystemStatusText(QDStatus status);
// Why an environment setting of the store is not taken, or "".
std::string StoreLocationNote();
// The narrow text of the command line: "UTF-8" or "ANSI code page".
const char* NarrowEncodingName();
// `text` as one word of the system's command shell: in single quotes on
// Linux (a quote inside as '\''), in double quotes on Windows.
std::string ShellWord(const std::string& text);
// The processes whose set-up failures reach the event log.
const char* SessionZeroProcesses();

#endif  // ZURUREDU_CLI_PLATFORM_NOTES_H
