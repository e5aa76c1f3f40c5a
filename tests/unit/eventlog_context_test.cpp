// Event log contexts: opening, the file header, events as lines, closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog_test_helpers.h"
#include "classlib/object_internal.h"
#include "registry_sandbox.h"

namespace {


// Tests open a context through EventLogOpen, write events, then read the file back from the
// sandbox's log directory, so they check what reached the disk and not what the context holds in
// memory.
class EventlogContext : public ::testing::Test {
protected:
    std::string LogFile() const { return LogFileIn(sandbox.logDir()); }

    // The expected line of an event that this process logged, with the
    // timestamp taken from the written line.
    static std::string Expected(const std::string& written, const std::u16string& component,
                                const std::u16string& type, const std::u16string& message) {
        // Taking the timestamp from the written line keeps the clock out of the comparison; the
        // component, type, message and process columns still have to match exactly.
        return ExpectedLine({LeadingTimestamp(written), component, type, message}, OwnExecutableName());
    }

    // gtest builds a new fixture object for each test, so the sandbox is set up and torn down
    // around every one of them.
    RegistrySandbox sandbox;
};

TEST_F(EventlogContext, ANewFileHoldsTheHeaderThenGrowsByWholeLines) {
    // Later reads use kWrittenHeaderSize as the offset of the first event, so it has to equal the
    // header's real length.
    EXPECT_EQ(kEventLogHeader.size(), kWrittenHeaderSize);
    EventLogContext* handle = nullptr;
    // The third argument is the component shown in each line; the null last argument selects the
    // default file, the one LogFile() names.
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", nullptr), 0u);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ReadWholeFile(LogFile()), kEventLogHeader);

    EXPECT_EQ(EventLogWrite(handle, 4, u"disk full", LOG_TARV), 0u);
    std::vector<std::string> lines = SplitLines(ReadWholeFile(LogFile()).substr(kWrittenHeaderSize));
    ASSERT_EQ(lines.size(), 1u);  // on disk after the write, before the close
    EXPECT_EQ(lines[0], Expected(lines[0], u"Server    ", u"E     ", u"disk full"));

    EXPECT_EQ(EventLogWrite(handle, 1, u"caf\u00e9 \U0001F600", LOG_TARV), 0u);
    // Level 7 has no type, so its column is six blanks; an empty message still makes a line of its
    // own.
    EXPECT_EQ(EventLogWrite(handle, 7, u"", LOG_TARV), 0u);
    EXPECT_EQ(EventLogClose(&handle), 0u);
    EXPECT_EQ(handle, nullptr);

    std::string file = ReadWholeFile(LogFile());
    // Events are appended behind the header, which has to stay unchanged at the front after three
    // writes and the close.
    ASSERT_EQ(file.compare(0, kWrittenHeaderSize, kEventLogHeader), 0);
    lines = SplitLines(file.substr(kWrittenHeaderSize));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], Expected(lines[1], u"Server    ", u"I     ", u"caf\u00e9 \U0001F600"));
    EXPECT_EQ(lines[2], Expected(lines[2], u"Server    ", u"      ", u""));
}

TEST_F(EventlogContext, AFileWithDataGetsNoHeader) {
    // Nothing has opened the log yet, so the test makes the directory itself before it plants a
    // one-byte file.
    std::filesystem::create_directories(sandbox.logDir());
    WriteWholeFile(LogFile(), "x");
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", nullptr), 0u);
    EXPECT_EQ(EventLogWrite(handle, 2, u"w", LOG_TARV), 0u);
    EventLogClose(&handle);
    std::string file = ReadWholeFile(LogFile());
    ASSERT_EQ(file.substr(0, 1), "x");
    // The event starts at index 1, right behind the planted byte: neither a header nor a line
    // break is put between them.
    EXPECT_EQ(file.substr(1), Expected(file.substr(1), u"Server    ", u"W     ", u"w"));
}

// Short names are filled with blanks to ten characters and longer ones stay whole: the six
// characters of Zürich get four blanks, while a name of 23 characters is not cut. A null name and
// an empty one differ: the first is shown as UNKNOWN, the second as ten blanks.
TEST_F(EventlogContext, ComponentNamesArePaddedToTen) {
    const struct {
        const char16_t* given;
        std::u16string shown;
    } cases[] = {
        {nullptr, u"UNKNOWN   "},
        {u"", std::u16string(10, u' ')},
        {u"Z\u00fcrich", u"Z\u00fcrich    "},
        {u"ExactlyTen", u"ExactlyTen"},
        {u"AComponentLongerThanTen", u"AComponentLongerThanTen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.shown));
        std::string before = ReadWholeFile(LogFile());
        EventLogContext* handle = nullptr;
        ASSERT_EQ(EventLogOpen(&handle, nullptr, c.given, nullptr), 0u);
        EXPECT_EQ(EventLogWrite(handle, 4, u"m", LOG_TARV), 0u);
        EventLogClose(&handle);
        // Only the first case starts without a log file, so its line follows the new header. Later
        // cases append to the same file, and their line starts where the file ended before.
        std::string line = ReadWholeFile(LogFile()).substr(before.empty() ? kWrittenHeaderSize : before.size());
        EXPECT_EQ(line, Expected(line, c.shown, u"E     ", u"m"));
    }
}

// Opening through a handle that is already set counts one more user on the same context, so closes
// have to match opens: the count goes from 2 to 1 on the first close, and the second close frees
// the context and nulls the handle.
TEST_F(EventlogContext, ASecondOpenAddsAUserAndIgnoresItsNames) {
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, u"messages", u"First", nullptr), 0u);
    EventLogContext* first = handle;
    ASSERT_EQ(EventLogOpen(&handle, u"other", u"Second", u"other.log"), 0u);
    EXPECT_EQ(handle, first);
    EXPECT_EQ(handle->refCount, 2);
    EXPECT_EQ(EventLogClose(&handle), 0u);
    // With one user left the handle must still point to the context, as the next write goes
    // through it.
    ASSERT_EQ(handle, first);
    EXPECT_EQ(EventLogWrite(handle, 4, u"still open", LOG_TARV), 0u);
    EXPECT_EQ(EventLogClose(&handle), 0u);
    EXPECT_EQ(handle, nullptr);
    std::string line = ReadWholeFile(LogFile()).substr(kWrittenHeaderSize);
    EXPECT_EQ(line, Expected(line, u"First     ", u"E     ", u"still open"));
    // The file name given to the second open was dropped with its component, so no such file may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(sandbox.logDir() + QD_PATH_SEPARATOR + "other.log"));
}

TEST_F(EventlogContext, AGivenFileNameIsUsed) {
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", u"other.log"), 0u);
    EventLogClose(&handle);
    EXPECT_EQ(ReadWholeFile(sandbox.logDir() + QD_PATH_SEPARATOR + "other.log"), kEventLogHeader);
}

TEST_F(EventlogContext, NullHandles) {
    EventLogContext* handle = nullptr;
    EXPECT_EQ(EventLogClose(&handle), 0u);
    // Without a context a write reports failure, whereas closing a null handle counts as success;
    // callers can therefore close without checking first.
    EXPECT_EQ(EventLogWrite(nullptr, 4, u"x", LOG_TARV), QD_E_FAIL);
    EXPECT_EQ(EventLogWrite(nullptr, 4, nullptr, LOG_TARV), QD_E_FAIL);
}

// Opens that cannot succeed: E_FAIL, a null handle, no file, nothing left over.
TEST_F(EventlogContext, FailedOpensLeaveNothingBehind) {
    ScratchDir other;
    WriteWholeFile(other.file("plain"), "not a directory");
    const struct {
        const char* what;
        std::string logDir;
    } cases[] = {
        {"log directory under a file", other.file("plain") + QD_PATH_SEPARATOR + "logs"},
        {"log file is a directory", other.path()},
    };
    // The second case uses this scratch directory as the log directory: it exists, but the default
    // log file's name is taken by a directory, so opening the file has to fail. In the first case
    // the log directory itself cannot be made.
    std::filesystem::create_directories(other.file("vesk.log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory", c.logDir));
        // Both counts are taken after the registry value is set, so any difference later comes
        // from the failed open alone.
        int64_t objects = qd::internal::LiveObjectCount();
        int descriptors = OpenDescriptorCount();
        EventLogContext* handle = nullptr;
        EXPECT_EQ(EventLogOpen(&handle, u"bundle", u"Server", nullptr), QD_E_FAIL);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(qd::internal::LiveObjectCount(), objects);
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        // The handle is still null after the failed open, so a caller that ignores the error gets
        // another failure code from the write.
        EXPECT_EQ(EventLogWrite(handle, 4, u"x", LOG_TARV), QD_E_FAIL);
    }
    EXPECT_EQ(ReadWholeFile(other.file("plain")), "not a directory");
}

TEST_F(EventlogContext, ClosingFreesEverything) {
    // These counts are the baseline from before the open; close has to bring both the objects and
    // the file descriptors back to it.
    int64_t objects = qd::internal::LiveObjectCount();
    int descriptors = OpenDescriptorCount();
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, u"bundle", u"Server", nullptr), 0u);
    EventLogWrite(handle, 4, u"x", LOG_TARV);
    EventLogClose(&handle);
    EXPECT_EQ(qd::internal::LiveObjectCount(), objects);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Targets 1, 2 and 3 each give a field with their own name. Other numbers, negative ones included,
// still log the event but leave the field out.
TEST(EventlogLogger, TargetsBecomeTheLogToField) {
    const struct {
        LogTarget target;
        const char16_t* logTo;  // null: no field
    } cases[] = {{1, u"LOG_TARV"}, {2, u"LOG_OS"}, {3, u"LOG_ALL"}, {0, nullptr}, {4, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The logger is driven directly, without a context or a file; the recording processor
        // keeps the entries so that their fields can be read.
        qd::Reference<EventLogger> logger(new EventLogger(u"Server    "));
        qd::Reference<RecordingProcessor> processor(new RecordingProcessor());
        logger->setProcessor(processor);
        logger->setEnabled(true);
        logger->logEvent(4, u"m", c.target);
        ASSERT_EQ(processor->entries.size(), 1u);
        const auto& entry = processor->entries[0];
        ASSERT_EQ(entry->hasField(u"logTo"), c.logTo != nullptr);
        if (c.logTo) {
            EXPECT_EQ(Text(entry->getField(u"logTo")->toString()), c.logTo);
        }
        EXPECT_EQ(Text(entry->getField(u"text")->toString()), u"m");
    }
}

}  // namespace
