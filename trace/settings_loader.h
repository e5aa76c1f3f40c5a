// Reading the trace settings: internals shared by the loader and its tests.
#ifndef ZURUREDU_SETTINGS_LOADER_H
#define ZURUREDU_SETTINGS_LOADER_H

#include <cstdint>

// Key of the six trace settings, under the machine root.
extern const char kTraceSettingsKey[];

#endif  // ZURUREDU_SETTINGS_LOADER_H
