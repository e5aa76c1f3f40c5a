#include "settings/event_log_directory.h"

#include "platform/qd_platform.h"

const char16_t kEventLogRegistryKey[] = u"SOFTWARE\\Kolvane\\Vesk\\Event Log";
const char16_t kEventLogDirectoryValue[] = u"EventLogDirectory";
const char16_t kEventLogFileName[] = u"vesk.log";

namespace {
const char16_t kLogsLevel[] = {QD_PATH_SEPARATOR_W, u'l', u'o', u'g', u's', 0};
constexpr uint32_t kLogsLevelLength = sizeof kLogsLevel / sizeof kLogsLevel[0] - 1;

// The read's byte budget leaves room for the level that a derived path gets.
uint32_t ConfiguredBudget(uint32_t size) { return size - (kLogsLevelLength + 1); }

// A read only counts when it ends in its terminator inside the budget.
bool ReadConfiguredDirectory(char16_t* buffer, uint32_t size) {
    uint32_t budget = ConfiguredBudget(size);
    uint32_t length = budget;
    uint32_t type = 0;
    if (QDRegistryGetValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue, &type, buffer, &length) !=
        QD_OK)
        return false;
    uint32_t characters = length / sizeof(char16_t);
    return characters >= 1 && length <= budget && buffer[characters - 1] == 0;
}

// The lookups take `size` as a byte count: they leave at most size / 2 - 1
// characters, so the level always fits.
bool DeriveFrom(uint32_t (*lookup)(uint32_t*, char16_t*, uint32_t, InstallValueOrigin*), char16_t* buffer,
                uint32_t size, InstallValueOrigin* origin) {
    uint32_t length = size;
    if (lookup(&length, buffer, kAllInstallKinds, origin) != 0) return false;
    QDStrCatW(buffer, kLogsLevel);
    return true;
}
}  // namespace

uint32_t MinEventLogDirectorySize() { return 2 * (kLogsLevelLength + 1) + 1; }

uint32_t MaxConfiguredEventLogDirectory(uint32_t size) {
    return ConfiguredBudget(size) / sizeof(char16_t) - 1;
}

EventLogDirectorySource FindEventLogDirectory(char16_t* buffer, uint32_t size, InstallValueOrigin* origin) {
    if (ReadConfiguredDirectory(buffer, size)) return EventLogDirectorySource::kConfigured;
    if (DeriveFrom(GetInstallData, buffer, size, origin)) return EventLogDirectorySource::kInstallData;
    if (DeriveFrom(GetInstallDir, buffer, size, origin)) return EventLogDirectorySource::kInstallDir;
    uint32_t length = QDSystemLogDirectoryW(buffer, size);
    if (length == 0 || length >= size) QDStrCpyW(buffer, u"C:");
    return EventLogDirectorySource::kSystemLogDirectory;
}
