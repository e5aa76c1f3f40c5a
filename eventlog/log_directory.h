// The product log directory: read from the registry, or derived, recorded and
// created.
#ifndef ZURUREDU_LOG_DIRECTORY_H
#define ZURUREDU_LOG_DIRECTORY_H

#include <cstdint>

// Fills `buffer` (`size` characters) with the log directory that
// FindEventLogDirectory finds; one it did not read from EventLogDirectory is
// then written there. Creates the directory. 0, or the failed registry
// write's status (directory not created); QD_E_FAIL with the buffer emptied
// when `size` is under MinEventLogDirectorySize().
uint32_t GetEventLogDirectory(char16_t* buffer, uint32_t size);

// Creates `path` with its missing parents (mode 0770). 0 when it exists or was
// made; QD_E_ALREADY_EXISTS and QD_E_ACCESS_DENIED count as made and may be
// returned; otherwise the first other creation status, or QD_E_FAIL without memory.
uint32_t CreateDirectoryPath(const char16_t* path);

#endif  // ZURUREDU_LOG_DIRECTORY_H
