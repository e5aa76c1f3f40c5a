// Allocation failures injected into the event log through the test program's
// operator new: fail the Nth allocation (alone, or it and every later one)
// for N = 1, 2, ... until the operation no longer meets the failure. Each N
// must end on the documented path: E_FAIL or success, no object or block
// left alive (the address sanitizer build checks the blocks), a log file
// that is absent, empty, its header or its header and whole lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "eventlog_test_helpers.h"
#include "failing_new.h"
#include "classlib/object_internal.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "reliability_log_file.h"

namespace {

class ReliabilityEventlogAlloc : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // A log directory that cannot be read is derived inside the sandbox.
        RegistrySandbox::Set(4, kClientInstallKey, "InstallData", sandbox_.scratch().file("data"));
    }
    void TearDown() override { ResetTraceFailureInteractiveCache(nullptr); }

    std::string LogFile() const { return LogFileIn(sandbox_.logDir()); }
    std::string DerivedLogFile() const {
        return LogFileIn(sandbox_.scratch().file("data") + QD_PATH_SEPARATOR + "logs");
    }
    void ResetEventLog() {
        RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory", sandbox_.logDir());
        std::remove(LogFile().c_str());
        std::remove(DerivedLogFile().c_str());
        objects_ = qd::internal::LiveObjectCount();
    }
    // The lines of both places the log may go; each file must be whole.
    std::vector<std::string> WholeLogLines() {
        EXPECT_EQ(qd::internal::LiveObjectCount(), objects_) << "objects left alive";
        return WholeEventLogLines({LogFile(), DerivedLogFile()});
    }

    RegistrySandbox sandbox_;
    int64_t objects_ = 0;
};

std::string Expected(const std::string& written, const std::u16string& component, const std::u16string& message,
                     const std::u16string& executable = OwnExecutableName()) {
    return ExpectedLine({LeadingTimestamp(written), component, u"E     ", message}, executable);
}

TEST_P(ReliabilityEventlogAlloc, OpenWriteCloseFailsWholeOrNotAtAll) {
    EventLogRoundTrip trip;
    int runs = ForEveryFailurePoint(
        FailingNew(), GetParam(), [&] { ResetEventLog(); }, [&] { trip.Run(); },
        [&](bool met) {
            // Without memory the executable's name is read as empty, and the line goes on.
            const std::vector<std::string> expected =
                trip.ExpectLinesOfSuccessfulWrites(WholeLogLines(), /*nameMayBeEmpty=*/true);
            if (!met) {
                ASSERT_EQ(expected.size(), 2u);
                EXPECT_EQ(ReadWholeFile(LogFile()), kEventLogHeader + expected[0] + expected[1]);
            }
        });
    EXPECT_GE(runs, 5) << "the context holds five objects";
}

TEST_P(ReliabilityEventlogAlloc, TraceFailureReportIsWholeOrAbsent) {
    uint32_t result = 0;
    bool threw = false;
    int runs = ForEveryFailurePoint(
        FailingNew(), GetParam(),
        [&] {
            ResetEventLog();
            ResetTraceFailureInteractiveCache(ServiceProcessQuery);
        },
        [&] {
            try {
                result = ReportTraceFailure("svchost", "Trace Directory not set");
                threw = false;
            } catch (...) {
                threw = true;
            }
        },
        [&](bool met) {
            EXPECT_FALSE(threw) << "a report lets no exception out";
            EXPECT_EQ(result, 0u);
            std::vector<std::string> lines = WholeLogLines();
            ASSERT_LE(lines.size(), 1u);
            if (!lines.empty()) {
                // A name, message or executable name whose conversion failed stays empty.
                std::vector<std::string> forms;
                for (const char16_t* component : {u"svchost   ", u"          "}) {
                    for (const char16_t* message : {u"Trace Directory not set", u""}) {
                        for (const std::u16string& executable : {OwnExecutableName(), std::u16string()}) {
                            forms.push_back(Expected(lines[0], component, message, executable));
                        }
                    }
                }
                EXPECT_NE(std::find(forms.begin(), forms.end(), lines[0]), forms.end()) << lines[0];
            }
            if (!met) {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(ReadWholeFile(LogFile()),
                          kEventLogHeader + Expected(lines[0], u"svchost   ", u"Trace Directory not set"));
            }
        });
    EXPECT_GE(runs, 5);
}

INSTANTIATE_TEST_SUITE_P(FailOnceOrFromThenOn, ReliabilityEventlogAlloc, ::testing::Bool());

}  // namespace
