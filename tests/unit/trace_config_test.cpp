// The configuration record's reset at unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "lifecycle/trace_reset.h"
#include "test_env.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"
#include "trace_fixture.h"
#include "trace_lines.h"

namespace {

class TraceReset : public TraceFixture {};

TEST_F(TraceReset, ClosesTheFileFlushesItAndResetsTheRecord) {
    ScratchDir dir;
    TraceSinkClose(kUnloadBudget.sink);  // this test gives the sink a file of its own
    const std::string path = dir.file("t.TRC");
    QDFileHandle file = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), 0, &file), QD_OK);
    ASSERT_TRUE(TraceSinkOpenFile(path.c_str(), file, DConfig.pid));
    DebugMessage("MOD", 1, "buffered");
    // The empty file here shows that the text found after the reset was written by the reset, not
    // by DebugMessage.
    EXPECT_EQ(ReadWholeFile(path), "") << "nothing reaches the disk before unload";

    // Zero is the result with a mutex present; the checks below then go through the record field
    // by field, the mutex handle included.
    EXPECT_EQ(ResetTraceConfig(), 0u);
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_EQ(DConfig.buflen, 32u);
    EXPECT_EQ(DConfig.pid, 0u);
    EXPECT_STREQ(DConfig.modules, "all");
    EXPECT_EQ(DConfig.toDebugger, 0);
    EXPECT_EQ(DConfig.append, 1);
    EXPECT_STREQ(DConfig.traceFile, "");
    EXPECT_EQ(DConfig.mutex, QD_NO_MUTEX);
    EXPECT_EQ(ReadWholeFile(path), FixedHeader("MOD") + "buffered" + kTraceLineEnd);

    // After the reset nothing is traced and the settings are not read.
    DebugMessage("MOD", 1, "after");
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_OFF);
    // The reset left QD_NO_MUTEX in the record, so a mutex is made again for what runs after this
    // body.
    CreateTraceMutex();
}

TEST_F(TraceReset, WithoutMutexReturnsMinusOne) {
    // The handle is kept aside and put back at the end, since overwriting the field would
    // otherwise lose it.
    QDMutexHandle mutex = DConfig.mutex;
    DConfig.mutex = QD_NO_MUTEX;
    // Minus one as an unsigned 32-bit value.
    EXPECT_EQ(ResetTraceConfig(), 0xFFFFFFFFu);
    DConfig.mutex = mutex;
}

}  // namespace
