// zururedu config: the trace settings as the library would read them now,
// what they mean, and where trace files and the event log go. Read-only;
// exits 1 when the store cannot be read.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/qd_platform.h"
#include "settings/setting_text.h"
#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/event_log_location.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/setting_descriptions.h"
#include "tools/cli/trace_directory_report.h"
#include "tools/cli/value_checks.h"

namespace {
void PrintLine(const std::string& line) { std::printf("%s\n", line.c_str()); }

// A value that is there but unusable (too long, not a string): a process
// writes the default over it.
std::string WhatHappensToUnusable(const TraceSetting& setting) {
    return setting.definition.defaultText ? ", the default is written over it" : "";
}

// "Trace Level (level): "verbose", set" and the meaning under it. Returns the
// text in force (the value read, or the default). `storeFailure` receives the
// status of a store that could not be read (the same for every value).
std::string PrintSetting(const TraceSetting& setting, QDStatus& storeFailure) {
    SettingText value = ReadSettingText(setting.definition);
    const bool storeFailed = IsStoreFailure(value.status);
    if (storeFailed) storeFailure = value.status;
    std::string head = std::string(setting.definition.name) + " (" + setting.alias + "): ";
    const char* defaultText = setting.definition.defaultText;
    std::string inForce = value.read() ? value.text : defaultText ? defaultText : "";
    if (value.read()) {
        head += "\"" + value.text + "\", set";
    } else {
        if (defaultText) head += "\"" + inForce + "\", default, ";
        head += value.status == QD_E_NOT_FOUND ? std::string("not set")
                : storeFailed                  ? std::string("the settings store cannot be read")
                                               : "unreadable " + DescribeStatus(value.status) + WhatHappensToUnusable(setting);
    }
    PrintLine(head);
    PrintLine("    " + setting.meaning(inForce.c_str()));
    return inForce;
}

std::string LevelRange(unsigned level) { return "lines of levels 0 to " + std::to_string(level); }

// The text in force of each setting: the value read, or its default.
using SettingsInForce = std::map<const TraceSettingDefinition*, std::string>;

// What a process started now would do with these settings.
std::string Outcome(const SettingsInForce& inForce, const TraceDirectoryReport& directory) {
    bool debugger = DebuggerChosen(inForce.at(&kDebuggerSetting).c_str());
    unsigned level = ParseTraceLevel(inForce.at(&kLevelSetting).c_str());
    if (!debugger && directory.path.empty()) {
        return std::string("tracing is off: no trace directory (recorded in the event log by ") +
               SessionZeroProcesses() + ")";
    }
    if (level == 0) return "nothing is traced: Trace Level is none (no trace file is created)";
    if (ModuleListEntries(inForce.at(&kModulesSetting)).empty()) {
        return "nothing is traced: Trace Modules admits no module";
    }
    if (debugger) {
        return LevelRange(level) + " go to the debugger channel (" + DebuggerChannelName() + ")";
    }
    std::error_code error;
    if (!std::filesystem::is_directory(directory.path, error)) {
        return "tracing is off: the trace directory does not exist (the library does not create it)";
    }
    if (!CanWriteIn(directory.path)) {
        return "tracing is off for this user's processes: none of them can create a file in " + directory.path +
               " (processes of users who can still trace there)";
    }
    return "each process writes " + LevelRange(level) + " to a trace file of its own in " + directory.path;
}
}  // namespace

int RunConfig(const Args& args) {
    Arguments arguments(args, {});
    if (!arguments.operands().empty()) throw UsageError("config takes no operands");

    PrintLine("settings key:   " + RootedKeyName(QD_ROOT_MACHINE, kTraceSettingsKey));
    PrintLine("settings store: " + MachineSettingsStore());
    PrintLine("Each process reads the settings at its first trace call and writes a missing value back.");
    PrintLine("");
    SettingsInForce inForce;
    QDStatus storeFailure = QD_OK;
    for (const TraceSettingDefinition* definition : kTraceSettingsInReadOrder) {
        inForce[definition] = PrintSetting(DescriptionOf(*definition), storeFailure);
    }
    PrintLine("");

    TraceDirectoryReport directory = DescribeTraceDirectory();
    EventLogLocation eventLog = FindEventLog();
    if (!directory.path.empty()) {
        PrintLine("trace files:         " + directory.path +
                  "<yyyymmdd>_<hhmmss>.<mmm>_<process>_<pid>_COMM.TRC");
    }
    PrintLine("event log directory: " + eventLog.directory + " (" + eventLog.source + ")");
    PrintLine("event log file:      " + eventLog.file);
    PrintLine("in force:            " + Outcome(inForce, directory));
    if (storeFailure == QD_OK) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "zururedu config: %s\n", DescribeStoreFailure(storeFailure).c_str());
    return kExitFailure;
}
