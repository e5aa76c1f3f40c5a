#include "tools/cli/event_log_location.h"

#include "eventlog/install_info.h"
#include "platform/qd_platform.h"
#include "tools/cli/install_source.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/wide_text.h"

namespace {
constexpr uint32_t kDirectorySize = 280;  // characters, as the event log offers
constexpr uint32_t kLogsLevelLength = 5;  // "/logs"

const char kRecorded[] = "; the library records it in EventLogDirectory and creates it at its first event";

// The library's read budget for EventLogDirectory, in bytes: room is left for "/logs".
constexpr uint32_t kConfiguredBudget = kDirectorySize - (kLogsLevelLength + 1);

// EventLogDirectory as the library reads it: within its budget, and only a
// terminated text counts.
bool ReadConfigured(char16_t* buffer) {
    uint32_t budget = kConfiguredBudget;
    uint32_t length = budget;
    uint32_t type = 0;
    if (QDRegistryGetValue(QD_ROOT_MACHINE, kEventLogKeyPath, u"EventLogDirectory", &type, buffer,
                           &length) != QD_OK)
        return false;
    uint32_t characters = length / sizeof(char16_t);
    return characters >= 1 && length <= budget && buffer[characters - 1] == 0;
}

// <InstallData or InstallDir>/logs, the lookups taking the size as bytes.
bool DeriveFromInstallInfo(char16_t* buffer, std::string& source) {
    struct Lookup {
        uint32_t (*get)(uint32_t*, char16_t*, uint32_t);
        const char16_t* name;
    };
    const Lookup lookups[] = {{GetInstallData, u"InstallData"}, {GetInstallDir, u"InstallDir"}};
    for (const Lookup& lookup : lookups) {
        uint32_t length = kDirectorySize;
        if (lookup.get(&length, buffer, 10) != 0) continue;
        const char16_t logs[] = {QD_PATH_SEPARATOR_W, u'l', u'o', u'g', u's', 0};
        QDStrCatW(buffer, logs);
        source = "derived from " + InstallValueSource(lookup.name, kDirectorySize) + kRecorded;
        return true;
    }
    return false;
}
}  // namespace

EventLogLocation FindEventLog() {
    char16_t buffer[kDirectorySize + 1] = {};
    EventLogLocation location;
    if (ReadConfigured(buffer)) {
        location.source = "set in EventLogDirectory (" +
                          RootedKeyName(QD_ROOT_MACHINE, Narrow(kEventLogKeyPath)) + ")";
    } else if (!DeriveFromInstallInfo(buffer, location.source)) {
        uint32_t length = qdsys::GetWindowsDirectoryW(buffer, kDirectorySize);
        if (length == 0 || length >= kDirectorySize) QDStrCpyW(buffer, u"C:");
        location.source = std::string("no EventLogDirectory and no installation data: the system directory") +
                          kRecorded;
    }
    location.directory = Narrow(buffer);
    location.file = location.directory + QD_PATH_SEPARATOR + "vesk.log";
    return location;
}

size_t MaxEventLogDirectoryUnits() { return kConfiguredBudget / sizeof(char16_t) - 1; }
