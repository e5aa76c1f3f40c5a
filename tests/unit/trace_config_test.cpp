// The configuration record's reset at unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "test_env.h"
#include "trace/dconfig.h"
#include "trace/trace_alloc.h"
#include "trace_fixture.h"

namespace {

class TraceReset : public TraceFixture {};

TEST_F(TraceReset, ClosesTheFileFlushesItAndResetsTheRecord) {
    ScratchDir dir;
    std::fclose(traceStream);
    const std::string path = dir.file("t.TRC");
    traceStream = std::fopen(path.c_str(), "w");
    ASSERT_NE(traceStream, nullptr);
    traceStreamBuffer = static_cast<char*>(TraceAlloc(kTraceStreamBufferSize));
    ASSERT_EQ(std::setvbuf(traceStream, traceStreamBuffer, _IOFBF, kTraceStreamBufferSize), 0);
    DebugMessage("MOD", 1, "buffered");
    EXPECT_EQ(ReadWholeFile(path), "") << "nothing reaches the disk before unload";

    EXPECT_EQ(ResetTraceConfig(), 0u);
    EXPECT_EQ(traceStream, nullptr);
    EXPECT_EQ(traceStreamBuffer, nullptr);
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_EQ(DConfig.buflen, 32u);
    EXPECT_EQ(DConfig.pid, 0u);
    EXPECT_STREQ(DConfig.modules, "all");
    EXPECT_EQ(DConfig.toDebugger, 0);
    EXPECT_EQ(DConfig.append, 1);
    EXPECT_STREQ(DConfig.traceFile, "");
    EXPECT_EQ(DConfig.mutex, QD_NO_MUTEX);
    EXPECT_NE(ReadWholeFile(path).find("buffered"), std::string::npos);

    // After the reset nothing is traced and the settings are not read.
    DebugMessage("MOD", 1, "after");
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
    CreateTraceMutex();
}

TEST_F(TraceReset, WithoutMutexReturnsMinusOne) {
    QDMutexHandle mutex = DConfig.mutex;
    DConfig.mutex = QD_NO_MUTEX;
    EXPECT_EQ(ResetTraceConfig(), 0xFFFFFFFFu);
    DConfig.mutex = mutex;
}

}  // namespace
