// In-process fixture for the trace path: DConfig set up by the test, lines
// captured from a scratch stream, the clock and thread id fixed.
#ifndef ZURUREDU_TRACE_FIXTURE_H
#define ZURUREDU_TRACE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "platform/qd_platform.h"
#include "zururedu.h"

// The fixed time every header of the fixture shows: 2024/07/03 09:05:01.042.
QDLocalTime FixedTestTime();
constexpr uint32_t kFixedThreadId = 4242;
constexpr uint32_t kFixedPid = 1234;
// The header those values give for `module`.
std::string FixedHeader(const char* module, uint32_t pid = kFixedPid, uint32_t tid = kFixedThreadId);
void SetFixedThreadId(uint32_t tid);

// DConfig as a fresh process has it (settings not loaded), keeping the trace
// mutex; closes a trace file left open by an earlier load.
void ResetToNotLoaded();

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The stream's bytes from its start to the current write position.
    std::string Captured();

private:
    DConfigRecord saved_;
};

#endif  // ZURUREDU_TRACE_FIXTURE_H
