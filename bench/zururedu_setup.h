// The library as a host process has it: settings in a private registry store,
// read by a real first trace call, which also opens the trace file.
#ifndef ZURUREDU_BENCH_ZURUREDU_SETUP_H
#define ZURUREDU_BENCH_ZURUREDU_SETUP_H

#include <string>

// Writes the settings (level verbose, all modules, append, 256 dump bytes,
// the trace directory in the scratch dir), points QD_REGISTRY_DIR at them and
// makes the first call. Exits the program when tracing did not come up.
void SetUpZururedu();

// The trace file the first call opened.
const std::string& ZururuduTraceFile();

#endif  // ZURUREDU_BENCH_ZURUREDU_SETUP_H
