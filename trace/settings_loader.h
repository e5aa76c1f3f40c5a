// LoadTraceConfig: the six trace settings, read into DConfig once per process.
#ifndef ZURUREDU_SETTINGS_LOADER_H
#define ZURUREDU_SETTINGS_LOADER_H

// Reads the settings (under the trace mutex), writes missing defaults back,
// opens the trace file and writes the start-up banner. A second call, or one
// after unload has begun, does nothing.
void LoadTraceConfig();

#endif  // ZURUREDU_SETTINGS_LOADER_H
