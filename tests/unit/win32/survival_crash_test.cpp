// The trace buffer's survival of the deaths of a Windows process: abort,
// _exit (both end by ExitProcess, whose detach writes the buffer while
// Wine may still run the other threads), the process's own
// TerminateProcess, and TerminateProcess from the test at random moments.
#include <gtest/gtest.h>

#include "survival_crash_fixture.h"

namespace {

const DeathCase kDeaths[] = {
    {"Abort", "abort", 3, CrashEnd::kUnloaded},  // the C library's abort ends with status 3
    {"ExitAtOnce", "exit", 0, CrashEnd::kUnloaded},
    {"TerminateItself", "terminate", kHostKilledStatus, CrashEnd::kKilled},
};

INSTANTIATE_TEST_SUITE_P(Windows, SurvivalDeath, ::testing::ValuesIn(kDeaths),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return info.param.name; });

TEST_P(SurvivalCrashPart, TerminateProcessAtFiftyRandomMomentsLosesTearsAndRepeatsNoPiece) {
    KillAtRandomMoments(50, 60, GetParam(), kCrashParts);
}
INSTANTIATE_TEST_SUITE_P(Windows, SurvivalCrashPart, ::testing::Range(0, kCrashParts), CrashPartName);

}  // namespace
