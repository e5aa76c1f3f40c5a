// The real session query: a process without a controlling terminal is in
// session 0 and reports.
#include <gtest/gtest.h>

#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "registry_sandbox.h"

namespace {

TEST(EventlogSessionHelper, ReportWithTheSystemsSessionQuery) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of ADetachedProcessReports";
    ResetTraceFailureSessionCache(nullptr);
    ReportTraceFailure("daemon", "Trace Directory not set");
}

TEST(EventlogSession, ADetachedProcessReports) {
    RegistrySandbox sandbox;
    ChildResult result = RunHelperTest("zururedu_tests", "EventlogSessionHelper.ReportWithTheSystemsSessionQuery",
                                       {}, /*detached=*/true);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_GT(file.size(), 269u);
    std::vector<std::string> lines = SplitLines(file.substr(269));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(28, 10), "daemon    ");
    EXPECT_EQ(lines[0].substr(85), "E     Trace Directory not set\r\n");
}

}  // namespace
