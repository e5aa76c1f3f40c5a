// A guard for tests that rewrite the trace record.
#ifndef ZURUREDU_TEST_SAVED_DCONFIG_H
#define ZURUREDU_TEST_SAVED_DCONFIG_H

#include "zururedu.h"

// Saves DConfig and makes sure the trace mutex exists (loads and the sink
// take it). When it goes, closes a trace file the test left open and puts
// the record back, keeping the mutex of that moment (a test may have made a
// new one). Declare it after the scratch directory of that trace file, so
// that the file is closed before the directory is removed.
class SavedDConfig {
public:
    SavedDConfig();
    ~SavedDConfig();
    SavedDConfig(const SavedDConfig&) = delete;
    SavedDConfig& operator=(const SavedDConfig&) = delete;

private:
    DConfigRecord saved_;
};

#endif  // ZURUREDU_TEST_SAVED_DCONFIG_H
