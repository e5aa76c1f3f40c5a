// The product log directory as the registry gives it, found without writing
// or creating anything: EventLogDirectory, else <InstallData or
// InstallDir>/logs, else the Windows directory (or "C:").
#ifndef ZURUREDU_EVENT_LOG_DIRECTORY_H
#define ZURUREDU_EVENT_LOG_DIRECTORY_H

#include <cstdint>

#include "settings/install_info.h"

extern const char16_t kEventLogRegistryKey[];             // under the machine root
extern const char16_t kEventLogDirectoryValue[];  // "EventLogDirectory"
extern const char16_t kEventLogFileName[];        // the file in that directory

// Characters of the buffer the event log finds its directory in.
constexpr uint32_t kEventLogDirectorySize = 280;

enum class EventLogDirectorySource { kConfigured, kInstallData, kInstallDir, kSystemLogDirectory };

// The smallest `size` a lookup takes: room for a derived path's level.
uint32_t MinEventLogDirectorySize();
// The longest EventLogDirectory, in UTF-16 characters, that a lookup with
// `size` characters reads; a longer one counts as not set.
uint32_t MaxConfiguredEventLogDirectory(uint32_t size);

// Fills `buffer` (`size` characters, at least MinEventLogDirectorySize())
// with the directory, terminated and without a final separator. `*origin` is
// set for a directory derived from the install information.
EventLogDirectorySource FindEventLogDirectory(char16_t* buffer, uint32_t size, InstallValueOrigin* origin);

#endif  // ZURUREDU_EVENT_LOG_DIRECTORY_H
