// Recovering what a dead process left in its buffer file: its pieces are
// appended to its trace file in call order, exactly once, and the buffer
// file is removed (docs/sink.md §15). The library does it for every buffer
// file of its trace directory at set-up; `zururedu recover` on demand.
#ifndef ZURUREDU_BUFFER_RECOVERY_H
#define ZURUREDU_BUFFER_RECOVERY_H

#include <cstddef>
#include <cstdint>

enum class RecoveryResult {
    kRecovered,     // pieces appended (perhaps none) and the buffer file removed
    kNotRemoved,    // pieces appended, but the buffer file could not be removed: a later
                    // recovery follows its noted plan and appends nothing twice
    kLive,          // its process, or another recovery, holds it: left alone
    kNeverUsed,     // made by a process that ended before using it: removed
    kMalformed,     // not a buffer file, or damaged: left alone, nothing written
    kNoTraceFile,   // its trace file is gone or is another file now: left alone
    kNotOpened,     // cannot be opened, not a regular file, or not its trace file's owner's: left alone
    kFailed,        // a read or write failed halfway: a later recovery does it again
};

struct RecoveryReport {
    RecoveryResult result;
    uint64_t bytes;   // appended to the trace file
    uint32_t pieces;  // lines and dumps among them
};

// Recovers the buffer file `name` of `directory`.
RecoveryReport RecoverBufferFile(const char* directory, const char* name);

// Recovers every buffer file of `directory`; `report`, when set, hears of each.
void RecoverTraceDirectory(const char* directory,
                           void (*report)(const char* name, const RecoveryReport& outcome, void* context),
                           void* context);

#endif  // ZURUREDU_BUFFER_RECOVERY_H
