/*
 * Asks the library's lookup for the event log directory and turns the answer into narrow text for
 * a report. The lookup fills a wide buffer and says which source won; the switch words that
 * source, and the file path is built from the same directory.
 */
#include "tools/cli/event_log_location.h"

#include "platform/qd_platform.h"
#include "settings/event_log_directory.h"
#include "tools/cli/install_source.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/wide_text.h"

namespace {
const char kRecorded[] = "; the library records it in EventLogDirectory and creates it at its first event";
}  // namespace

EventLogLocation FindEventLog() {
    // One unit longer than the size the lookup is told, and zeroed, so a result that fills the
    // whole size still ends in a zero.
    char16_t buffer[kEventLogDirectorySize + 1] = {};
    InstallValueOrigin origin = {0, nullptr};
    EventLogLocation location;
    // The origin is read in the two install cases alone; in the others it may still hold its null
    // key.
    switch (FindEventLogDirectory(buffer, kEventLogDirectorySize, &origin)) {
        case EventLogDirectorySource::kConfigured:
            location.source = "set in EventLogDirectory (" + RootedKeyName(QD_ROOT_MACHINE, Narrow(kEventLogRegistryKey)) + ")";
            break;
        case EventLogDirectorySource::kInstallData:
            location.source = "derived from " + DescribeInstallOrigin(u"InstallData", origin) + kRecorded;
            break;
        case EventLogDirectorySource::kInstallDir:
            location.source = "derived from " + DescribeInstallOrigin(u"InstallDir", origin) + kRecorded;
            break;
        case EventLogDirectorySource::kSystemLogDirectory:
            location.source =
                std::string("no EventLogDirectory and no installation data: the system directory") + kRecorded;
            break;
    }
    location.directory = Narrow(buffer);
    location.file = location.directory + QD_PATH_SEPARATOR + Narrow(kEventLogFileName);
    return location;
}
