// Helpers of the event log and class library tests: text conversions, hand-
// made log entries, expected log lines and helper runs of the test program.
#ifndef ZURUREDU_EVENTLOG_TEST_HELPERS_H
#define ZURUREDU_EVENTLOG_TEST_HELPERS_H

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "classlib/qd_log.h"
#include "eventlog/tarv_log_writer.h"

std::string Utf8(const std::u16string& text);
std::u16string Wide(const std::string& utf8);
std::u16string Text(const qd::String& s);

// An entry with the given fields, each value a string.
qd::Reference<qd::log::ILogEntry> MakeEntry(
    const std::vector<std::pair<std::u16string, std::u16string>>& fields);

// What a line carries besides what this process supplies.
struct LineValues {
    std::u16string timestamp;
    std::u16string component;
    std::u16string type;  // six characters
    std::u16string message;
};
// The whole expected line in UTF-8 with the process identifier `pid` (0:
// this process's), `executable` and this machine's host name, padded column
// by column in UTF-16 units.
std::string ExpectedLine(const LineValues& values, const std::u16string& executable, uint32_t pid = 0);
// The timestamp that a line written by the logger starts with; empty when
// the line does not start with one of the logger's form.
std::u16string LeadingTimestamp(const std::string& line);
// The lines of `text`, each with its "\r\n"; a last piece without one too.
std::vector<std::string> SplitLines(const std::string& text);
// This test program's executable file name, as the line shows it.
std::u16string OwnExecutableName();
// This machine's name as the line shows it, taken from the system itself.
std::u16string OwnHostName();

// A line writer's output, captured: a writer that keeps what it is given.
class CapturingWriter : public qd::io::Writer {
public:
    void write(const char16_t* text, size_t count) override { written.append(text, count); }
    void flush() override { ++flushes; }
    void close() override {}
    using qd::io::Writer::write;
    std::u16string written;
    int flushes = 0;
};

// A processor that keeps every entry it is given.
class RecordingProcessor : public qd::Object, public qd::log::ILogProcessor {
public:
    void AddRef() override { Object::AddRef(); }
    void Release() override { Object::Release(); }
    void process(qd::log::ILogEntry* entry) override { entries.emplace_back(entry); }
    std::vector<qd::Reference<qd::log::ILogEntry>> entries;
};

// Runs helper tests of this program in a child. The helper tests run only
// when the environment variable ZURUREDU_EVL_HELPER is set; `program` is the
// file name in the program's directory (see CopyOfTestProgram).
ChildResult RunHelperTest(const std::string& program, const std::string& testName,
                          std::vector<std::pair<std::string, std::string>> env, bool detached = false);
// True inside a helper run; a helper test returns at once otherwise.
bool InHelperRun();
// A copy of the test program in its own directory under `fileName` (without
// ".exe"), made once per run; returns that name for RunHelperTest.
std::string CopyOfTestProgram(const std::string& fileName);

// What a new log file holds after its open: BOM, header, rule line, written
// out from the format (the oracle of the writer's kLogFileHeader).
extern const std::string kEventLogHeader;
// The bytes before a log file's first line, as the writer defines them:
// tests that only skip the header take its size from here.
constexpr size_t kWrittenHeaderSize = sizeof kLogFileHeader - 1;

// The event log file inside a registry sandbox's log directory.
std::string LogFileIn(const std::string& logDir);

// A query (for ResetTraceFailureInteractiveCache) that answers "not
// interactive", as for a service: every set-up failure of this process
// reaches the event log.
QDStatus ServiceProcessQuery(bool* interactive);
// One that answers "interactive": no set-up failure of this process is reported.
QDStatus InteractiveProcessQuery(bool* interactive);

// Narrow text of the platform's code page (UTF-8 on Linux, ANSI on Windows)
// as UTF-16, the way the library converts it.
std::u16string FromNarrow(const std::string& narrow);

// Open file descriptors of this process; -1 where that cannot be counted,
// 0 on Windows (not counted there).
int OpenDescriptorCount();

#endif  // ZURUREDU_EVENTLOG_TEST_HELPERS_H
