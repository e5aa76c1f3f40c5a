// In-process fixture for the trace path: DConfig set up by the test, lines
// captured from a scratch trace file, the clock and thread id fixed.
#ifndef ZURUREDU_TRACE_FIXTURE_H
#define ZURUREDU_TRACE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/qd_platform.h"
#include "saved_dconfig.h"
#include "test_env.h"
#include "zururedu.h"

// The fixed time every header of the fixture shows: 2024/07/03 09:05:01.042.
QDLocalTime FixedTestTime();
constexpr uint32_t kFixedThreadId = 4242;
constexpr uint32_t kFixedPid = 1234;
// The header those values give for `module`.
std::string FixedHeader(const char* module, uint32_t pid = kFixedPid, uint32_t tid = kFixedThreadId);
void SetFixedThreadId(uint32_t tid);

// DConfig as a fresh process has it (settings not loaded), keeping the trace
// mutex: the library's reset of a fork child, after closing a trace file an
// earlier load left open (its lines written, unlike in the child).
void ResetToNotLoaded();

// A scratch file handed to the trace sink as the trace file, read back as the
// sink writes it. Closes the sink when it goes.
class CapturedTraceFile {
public:
    CapturedTraceFile();
    ~CapturedTraceFile();
    CapturedTraceFile(const CapturedTraceFile&) = delete;
    CapturedTraceFile& operator=(const CapturedTraceFile&) = delete;
    // Makes the sink write what it holds, and returns the file's bytes since
    // the previous call.
    std::string Take();

private:
    ScratchDir dir_;
    size_t taken_ = 0;
};

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the calls wrote since the previous Captured().
    std::string Captured() { return file_->Take(); }

private:
    SavedDConfig saved_;
    std::unique_ptr<CapturedTraceFile> file_;
};

#endif  // ZURUREDU_TRACE_FIXTURE_H
