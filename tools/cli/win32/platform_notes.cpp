/*
 * Supplies the Windows wording for messages about settings, system errors, privileges, encoding
 * and debugger output.
 */
#include "tools/cli/platform_notes.h"

#include <windows.h>

std::string MachineSettingsStore() {
    return "the registry (32-bit view: HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node on 64-bit Windows)";
}

StoreLocationNote FindStoreLocationNote() { return {}; }

std::string SystemStatusText(QDStatus status) {
    char text[512];
    // No insert arguments are passed, so IGNORE_INSERTS leaves markers such as %1 in the text as
    // they are. When no message is found the length is 0, the trimming loop does not run, and the
    // result is an empty string.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status, 0,
                                  text, sizeof text, nullptr);
    // The system's text ends in ".\r\n".
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.' ||
                          text[length - 1] == ' ')) {
        --length;
    }
    return std::string(text, length);
}

std::string AccessDeniedAdvice() { return "run it as an administrator"; }

const char* NarrowEncodingName() { return "ANSI code page"; }

const char* DebuggerChannelName() { return "OutputDebugString"; }

const char* SessionZeroProcesses() { return "processes of session 0 (services)"; }

std::string ShellWord(const std::string& text) { return "\"" + text + "\""; }
