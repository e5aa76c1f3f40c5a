// The real query: a process without a controlling terminal is not
// interactive and reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "registry_sandbox.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

TEST(EventlogSessionHelper, ReportWithTheSystemsInteractiveQuery) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of ADetachedProcessReports";
    ResetTraceFailureInteractiveCache(nullptr);
    ReportTraceFailure("daemon", "Trace Directory not set");
}

// Runs in a new session (spawned with setsid): a pseudo-terminal opened by the
// session leader becomes its controlling terminal before the report.
TEST(EventlogSessionHelper, ReportWithAPseudoTerminal) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of AProcessWithATerminalDoesNotReport";
    ASSERT_EQ(getsid(0), getpid()) << "the helper must lead its own session";
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(ioctl(terminal, TIOCSCTTY, 0), 0);
    signal(SIGHUP, SIG_IGN);  // the terminal hangs up when the process ends
    ResetTraceFailureInteractiveCache(nullptr);
    ReportTraceFailure("daemon", "Trace Directory not set");
}

TEST(EventlogSession, AProcessWithATerminalDoesNotReport) {
    RegistrySandbox sandbox;
    ChildResult result = RunHelperTest("zururedu_tests", "EventlogSessionHelper.ReportWithAPseudoTerminal", {},
                                       /*detached=*/true);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_FALSE(std::filesystem::exists(LogFileIn(sandbox.logDir()))) << ReadWholeFile(LogFileIn(sandbox.logDir()));
}

TEST(EventlogSession, ADetachedProcessReports) {
    RegistrySandbox sandbox;
    ChildResult result = RunHelperTest("zururedu_tests", "EventlogSessionHelper.ReportWithTheSystemsInteractiveQuery",
                                       {}, /*detached=*/true);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_GT(file.size(), kWrittenHeaderSize);
    std::vector<std::string> lines = SplitLines(file.substr(kWrittenHeaderSize));
    ASSERT_EQ(lines.size(), 1u);
    std::string component = "daemon    ";  // the component, then blanks up to the next column
    component.resize(kProcessColumn - kComponentColumn, ' ');
    EXPECT_EQ(lines[0].substr(kComponentColumn, component.size()), component);
    EXPECT_EQ(lines[0].substr(kTypeColumn), "E     Trace Directory not set\r\n");
}

}  // namespace
