// Checks the trace file of a crash host after its death and the recovery:
// the banner first, then whole pieces only, each thread's pieces in its
// order, each once, byte for byte as survival_pieces.h makes them (the
// bytes derived here from the line and dump formats, sink_file_check.h),
// every piece whose call surely returned in time, and at most one more per
// thread than the ledger counts (its call in flight at the death).
#ifndef ZURUREDU_TEST_SURVIVAL_FILE_CHECK_H
#define ZURUREDU_TEST_SURVIVAL_FILE_CHECK_H

#include <cstdint>
#include <string>

#include "survival_ledger.h"

struct CrashFileCheck {
    std::string failure;                  // the first fault found; empty if none
    uint32_t pieces[kCrashThreads] = {};  // per thread: its pieces found, numbers 0 to pieces - 1
};

// How the host's process ended, and so which returned calls its file holds.
enum class CrashEnd {
    // Without the library's unload (SIGKILL, a fatal signal, _exit on Linux,
    // TerminateProcess): every call the ledger counts.
    kKilled,
    // By the unload (ExitProcess on Windows), while other threads went on:
    // the calls that had returned when the end began (`returnedAtEnd`); a
    // call returning after that may have been dropped.
    kUnloaded,
};

// Checks `bytes`, the trace file of the host whose ledger is `ledger`,
// written with the dump length `buflen`.
CrashFileCheck CheckCrashFile(const std::string& bytes, const CrashLedgerRead& ledger, uint32_t buflen, CrashEnd end);

// The bytes a piece and the banner must have in the file, after `header`:
// in the file's form (its line ends).
std::string ExpectedCrashPiece(const std::string& header, int thread, uint32_t number, const std::string& address,
                               uint32_t buflen);
std::string ExpectedCrashBanner(const std::string& header, const std::string& traceFile, uint32_t buflen);

// Checks `bytes`, the trace file `traceFile` of a "setup" host: its banner
// then its one line, or, when the host may have been killed (`whole`
// false), the first of them or nothing. Returns the fault; empty if none.
std::string CheckSetUpFile(const std::string& bytes, const std::string& traceFile, uint32_t buflen, bool whole);

#endif  // ZURUREDU_TEST_SURVIVAL_FILE_CHECK_H
