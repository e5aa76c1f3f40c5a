// Reading the trace settings: internals shared by the loader and its tests.
#ifndef ZURUREDU_SETTINGS_LOADER_H
#define ZURUREDU_SETTINGS_LOADER_H

#include <cstddef>
#include <cstdint>

// Key of the six trace settings, under the machine root.
extern const char kTraceSettingsKey[];

// Bytes offered to each value's read: 126 UTF-16 characters and the terminator.
constexpr uint32_t kSettingReadCapacity = 255;
// The longest trace directory in narrow bytes, with its final separator:
// room for a 60-character file name and the terminator.
constexpr size_t kMaxTraceDirectoryLength = 194;

#endif  // ZURUREDU_SETTINGS_LOADER_H
