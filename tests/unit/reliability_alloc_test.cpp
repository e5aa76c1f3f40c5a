// Allocation failures injected into every heap block of the trace facility,
// one call at a time: fail the Nth allocation (alone, or it and every later
// one) for N = 1, 2, ... until the operation no longer meets the failure.
// Each N must end on the documented path: nothing crashes, nothing leaks
// (the address sanitizer build checks that), no file is half written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "failing_new.h"
#include "failure_loop.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "platform/trace_heap.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

FailurePlan g_plan;  // counts the trace facility's allocations

void* FailingAlloc(size_t size) {
    return g_plan.NextCallFails() ? nullptr : QDMemAlloc(size);
}

// The trace facility's heap blocks, through its allocation hook.
class FailingTraceAlloc final : public FailingCalls {
public:
    const char* Name() const override { return "allocation"; }
    void Arm(const FailurePlan& plan) override {
        g_plan = plan;
        SetTraceAllocHook(&FailingAlloc);
    }
    bool Disarm() override {
        SetTraceAllocHook(nullptr);
        return g_plan.met;
    }
};
FailingTraceAlloc g_failingTraceAlloc;

class ReliabilityAlloc : public ::testing::TestWithParam<bool> {};

// The trace directory after one load, emptied for the next: a load that set
// up left its file with the whole banner, one that failed wrote nothing.
void ExpectTraceFilesOfTheLoad(const std::string& dir, bool setUp) {
    for (const auto& file : fs::directory_iterator(dir)) {
        const std::string bytes = ReadWholeFile(file.path().string());
        if (setUp) {
            std::vector<std::string> lines = TraceFileLines(bytes);
            EXPECT_EQ(lines.size(), 1u) << bytes;
            if (!lines.empty()) {
                EXPECT_NE(lines[0].find("Inited ZURUREDU DConfig level=99"), std::string::npos);
            }
        } else {
            EXPECT_EQ(bytes, "") << "a load that failed wrote to " << file.path();
        }
        fs::remove(file.path());
    }
}

TEST_P(ReliabilityAlloc, FirstLoadEndsOffOrSetUpWithAWholeFile) {
    RegistrySandbox sandbox;
    const std::string dir = sandbox.scratch().file("trace");
    fs::create_directories(dir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", dir + QD_PATH_SEPARATOR);
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    int runs = ForEveryFailurePoint(
        g_failingTraceAlloc, GetParam(), [] { ResetToNotLoaded(); }, [] { LoadTraceConfig(); },
        [&](bool met) {
            if (met) {
                EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
                EXPECT_EQ(DConfig.level, 0u);
                EXPECT_STREQ(DConfig.traceFile, "");
            } else {
                EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
            }
            const bool setUp = DConfig.state == ZURUREDU_STATE_SET_UP;
            ResetToNotLoaded();  // closes a file the load left open
            ExpectTraceFilesOfTheLoad(dir, setUp);
        });
    EXPECT_GE(runs, 2) << "the key record is a heap block (the file buffer is its buffer file's mapping)";
    ResetToNotLoaded();
}

// The same load with the allocations of the portability layer failing (its
// text conversions and registry store use the C++ heap): no exception leaves
// the load, which ends off or set up and gives the trace mutex back.
TEST_P(ReliabilityAlloc, FirstLoadWithFailingOperatorNewEndsOffOrSetUp) {
    RegistrySandbox sandbox;
    const std::string dir = sandbox.scratch().file("trace");
    fs::create_directories(dir);
    const std::pair<const char*, const char*> settings[] = {
        {"Trace with OutputDebugString", "no"}, {"Trace Level", "verbose"}, {"Trace Modules", "all"},
        {"Trace Append", "yes"}};  // "Trace Buffer Length" is written back
    for (const auto& setting : settings) RegistrySandbox::SetSetting(setting.first, setting.second);
    RegistrySandbox::SetSetting("Trace Directory", dir + QD_PATH_SEPARATOR);
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    bool escaped = false;
    ForEveryFailurePoint(
        FailingNew(), GetParam(),
        [] {
            RegistrySandbox::Remove(4, kSettingsKey, "Trace Buffer Length");
            ResetToNotLoaded();
        },
        [&] {
            try {
                LoadTraceConfig();
            } catch (...) {
                escaped = true;
                QDMutexRelease(DConfig.mutex);  // keeps the test program going
            }
        },
        [&](bool met) {
            ASSERT_FALSE(escaped) << "an exception left the load";
            ASSERT_TRUE(DConfig.state == ZURUREDU_STATE_SET_UP || DConfig.state == ZURUREDU_STATE_OFF)
                << DConfig.state;
            if (!met) {
                EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
            }
            if (DConfig.state == ZURUREDU_STATE_OFF) {
                EXPECT_EQ(DConfig.level, 0u);
            }
            const bool setUp = DConfig.state == ZURUREDU_STATE_SET_UP;
            LoadTraceConfig();  // returns at once: the mutex is free and the load is done
            ResetToNotLoaded();
            ExpectTraceFilesOfTheLoad(dir, setUp);
        });
    ResetToNotLoaded();
}

class ReliabilityAllocDump : public TraceFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ReliabilityAllocDump, DumpIsWholeOrDropped) {
    const unsigned char bytes[40] = {1, 2, 3};
    std::string whole;
    {
        debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "t", bytes, sizeof bytes, 0);
        whole = Captured();
    }
    ForEveryFailurePoint(
        g_failingTraceAlloc, GetParam(), [] {},
        [&] { debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "t", bytes, sizeof bytes, 0); },
        [&](bool met) { EXPECT_EQ(Captured(), met ? "" : whole) << "a dump is written whole or not at all"; });
}

INSTANTIATE_TEST_SUITE_P(FailOnceOrFromThenOn, ReliabilityAlloc, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(FailOnceOrFromThenOn, ReliabilityAllocDump, ::testing::Bool());

}  // namespace
