// The trace buffer's survival of the deaths of a Linux process: abort,
// _exit, SIGSEGV in one thread, and SIGKILL at random moments; and
// recoveries cut off halfway through their appends by a file size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

#include "child_process.h"
#include "survival_crash_fixture.h"

namespace fs = std::filesystem;

namespace {

const DeathCase kDeaths[] = {
    {"Abort", "abort", 128 + SIGABRT, CrashEnd::kKilled},
    {"ExitAtOnce", "exit", 0, CrashEnd::kKilled},
    {"SegvInOneThread", "segv", 128 + SIGSEGV, CrashEnd::kKilled},
};

INSTANTIATE_TEST_SUITE_P(Linux, SurvivalDeath, ::testing::ValuesIn(kDeaths),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return info.param.name; });

TEST_P(SurvivalCrashPart, SigkillAtTwoHundredRandomMomentsLosesTearsAndRepeatsNoPiece) {
    KillAtRandomMoments(200, 60, GetParam(), kCrashParts);
}
INSTANTIATE_TEST_SUITE_P(Linux, SurvivalCrashPart, ::testing::Range(0, kCrashParts), CrashPartName);

// A set-up whose files may not grow past a limit stops its recovery at a
// random byte of its append (at most two blocks); a second one stops
// further on; then a set-up without a limit. Each follows the plan the
// first noted: the dead host's file holds each piece once.
TEST_F(SurvivalCrash, RecoveriesCutOffHalfwayThroughTheirAppendsAndOneToTheEndAppendEachPieceOnce) {
    constexpr int kRounds = 20 / kCrashRoundsDivisor;
    constexpr uint32_t kMostAppended = 2 * 65536;
    std::mt19937 random(kCrashSeed);
    std::uniform_int_distribution<uint32_t> hostDelays(0, 20000), cutAt(0, kMostAppended);
    ChildOptions limit;
    limit.timeoutSeconds = kCrashHostSeconds;
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t hostDelay = hostDelays(random);
        uint32_t cuts[2] = {cutAt(random), cutAt(random)};
        std::sort(std::begin(cuts), std::end(cuts));
        SCOPED_TRACE("seed " + std::to_string(kCrashSeed) + ", round " + std::to_string(round) + ": host killed " +
                     std::to_string(hostDelay) + " us after it traced, recoveries cut off after " +
                     std::to_string(cuts[0]) + " and " + std::to_string(cuts[1]) + " bytes");
        const CrashLedgerRead ledger = KillTracingHost(hostDelay);
        ASSERT_FALSE(HasFailure());
        ExpectBuffersLetGo();
        const uintmax_t size = fs::file_size(ledger.traceFile);
        bool left[2] = {};  // the buffer file after each cut recovery
        for (int k = 0; k < 2; ++k) {
            const ChildResult cutOff = RunChild(kCrashHost, {"setup", std::to_string(size + cuts[k])}, limit);
            ASSERT_EQ(cutOff.exitCode, 0) << cutOff.err;
            left[k] = fs::exists(ledger.traceFile + kBufferFileEnding);
        }
        RunSetUpHost();
        ASSERT_NO_FATAL_FAILURE(ExpectRecovered(ledger));
        // The limit cut exactly the recoveries whose appends it stopped.
        const uintmax_t appended = fs::file_size(ledger.traceFile) - size;
        for (int k = 0; k < 2; ++k) EXPECT_EQ(left[k], cuts[k] < appended) << appended << " bytes appended";
        ClearTraceDir();
    }
}

}  // namespace
