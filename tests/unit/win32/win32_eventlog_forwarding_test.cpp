// Events that also go to the operating system's event log: the real
// RegisterEventSourceW / ReportEventW calls are made, and the product event
// log file still receives exactly its own lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/event_logger.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "registry_sandbox.h"

namespace {

TEST(Win32EventlogForwarding, ForwardedEventsLeaveTheFileToItsOwnLines) {
    RegistrySandbox sandbox;
    const struct {
        int32_t level;
        LogTarget target;  // 0: none (errors are forwarded)
        std::u16string type;
        std::u16string message;
    } cases[] = {
        {4, LOG_OS, u"E     ", u"disk full"},
        {2, LOG_ALL, u"W     ", u"slow"},
        {1, LOG_ALL, u"I     ", u"up"},
        {4, 0, u"E     ", u"lost"},
    };
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", nullptr), 0u);
    for (const auto& c : cases) EXPECT_EQ(EventLogWrite(handle, c.level, c.message.c_str(), c.target), 0u);
    EXPECT_EQ(EventLogClose(&handle), 0u);

    const std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_EQ(file.compare(0, kEventLogHeader.size(), kEventLogHeader), 0) << file;
    const std::vector<std::string> lines = SplitLines(file.substr(kEventLogHeader.size()));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], ExpectedLine({LeadingTimestamp(lines[i]), u"Server    ", cases[i].type, cases[i].message},
                                         OwnExecutableName()));
    }
}

}  // namespace
