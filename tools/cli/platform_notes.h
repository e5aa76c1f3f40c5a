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
// on device"); for a store that cannot be parsed, its file, the line and what
// is wrong there, and what to do. "" when the system has none.
std::string SystemStatusText(QDStatus status);
// What is said when the environment names a store directory that cannot be
// used (both empty when it names none, or one that can).
struct StoreLocationNote {
    std::string warning;  // for a command that only reads: what is used instead
    std::string refusal;  // for a command that writes: why nothing is changed
};
StoreLocationNote FindStoreLocationNote();
// What to do when this user may not change the settings store.
std::string AccessDeniedAdvice();
// The narrow text of the command line: "UTF-8" or "ANSI code page".
const char* NarrowEncodingName();
// `text` as one word of the system's command shell: in single quotes on
// Linux (a quote inside as '\''), in double quotes on Windows.
std::string ShellWord(const std::string& text);
// The processes whose set-up failures reach the event log.
const char* SessionZeroProcesses();

#endif  // ZURUREDU_CLI_PLATFORM_NOTES_H
