// The crash tests' fixture: a registry sandbox with a trace directory of its
// own, the crash host (hosts/survival_crash_host.cpp) started and ended in
// its ways, the set-ups that recover after it, and the checks of what is
// left in the directory.
#ifndef ZURUREDU_TEST_SURVIVAL_CRASH_FIXTURE_H
#define ZURUREDU_TEST_SURVIVAL_CRASH_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "registry_sandbox.h"
#include "survival_file_check.h"
#include "survival_ledger.h"
#include "survival_process.h"

// The seed of every random choice of moments: a failure names it with the
// round, so that the run can be repeated.
constexpr uint32_t kCrashSeed = 20261226;
constexpr char kCrashHost[] = "survival_crash_host";
// Processes under a sanitizer start many times slower: their runs repeat
// the rounds of a test this many times fewer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kCrashRoundsDivisor = 5;
#else
constexpr int kCrashRoundsDivisor = 1;
#endif
// How long the test gives a crash host: past its own watchdog, so that a
// hang shows as the watchdog's status.
constexpr int kCrashHostSeconds = kCrashWatchdogSeconds + 30;
// A trace file's buffer file is "<trace file name>.buffer" beside it.
constexpr char kBufferFileEnding[] = ".buffer";

class SurvivalCrash : public ::testing::Test {
protected:
    SurvivalCrash();

    std::string TraceDir() const;    // the trace directory, ending in a separator
    // The ledger of the host numbered `ledger` (when several die in turn),
    // outside the trace directory, and what its file holds now.
    std::string LedgerPath(int ledger = 0) const;
    CrashLedgerRead Ledger(int ledger = 0) const;
    std::string GatePath() const;  // outside the trace directory
    // The arguments of a crash host in `mode` with the ledger and `more`;
    // the last host's ledger is removed first, so that it is not read as this one's.
    std::vector<std::string> LedgerHostArgs(const std::string& mode, const std::vector<std::string>& more = {},
                                            int ledger = 0) const;

    // Waits until `host` traces (its ledger says so); a test failure when it
    // ends first or takes longer than a host can.
    void WaitUntilTracing(HostProcess& host, int ledger = 0);
    // Starts a host that traces without end, kills it `delayMicroseconds`
    // after it traces, and gives its ledger.
    CrashLedgerRead KillTracingHost(uint32_t delayMicroseconds, int ledger = 0);
    // Runs a "setup" host to its end, checks its own trace file and gives it.
    std::string RunSetUpHost();
    // The names of the buffer files in the trace directory.
    std::vector<std::string> BufferFiles() const;
    // No buffer file of the trace directory is held any more: a process that
    // was seen to end holds nothing, so the next set-up recovers it.
    void ExpectBuffersLetGo();
    // After a recovery: no buffer file is left, and the trace file of the
    // dead host of `ledger`, which ended as `end` says, holds what it must.
    void ExpectRecovered(const CrashLedgerRead& ledger, CrashEnd end = CrashEnd::kKilled);
    // Removes every file of the trace directory.
    void ClearTraceDir();
    // `rounds` times (fewer under a sanitizer): a host that traces is killed
    // at a random moment up to `maxDelayMilliseconds` after it traces, the
    // next set-up recovers. Runs only the rounds of `part` (CrashRounds).
    void KillAtRandomMoments(int rounds, uint32_t maxDelayMilliseconds, int part = 0, int parts = 1);

private:
    RegistrySandbox sandbox_;
};

// A host that ends itself: thread 0 dies by `mode` after its pieces, while
// the others trace; `status` is how the test sees the end.
struct DeathCase {
    const char* name;
    const char* mode;
    int status;
    CrashEnd end;
};
inline void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class SurvivalDeath : public SurvivalCrash, public ::testing::WithParamInterface<DeathCase> {};

// A test of many rounds at random moments is cut into kCrashParts tests
// that run side by side (tests/parallel.cmake); each part draws the moments
// of the rounds before its own, so the parts together run the whole test.
constexpr int kCrashParts = 5;
struct CrashRounds {
    int begin, end;  // the part's rounds: [begin, end)
};
inline CrashRounds RoundsOfPart(int rounds, int part, int parts) {
    return {rounds * part / parts, rounds * (part + 1) / parts};
}
class SurvivalCrashPart : public SurvivalCrash, public ::testing::WithParamInterface<int> {};
inline std::string CrashPartName(const ::testing::TestParamInfo<int>& info) {
    return "Part" + std::to_string(info.param + 1) + "Of" + std::to_string(kCrashParts);
}

#endif  // ZURUREDU_TEST_SURVIVAL_CRASH_FIXTURE_H
