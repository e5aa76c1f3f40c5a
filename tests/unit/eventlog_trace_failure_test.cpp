// Failure reports of the trace facility in the product event log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "eventlog_test_helpers.h"
#include "registry_sandbox.h"

namespace fs = std::filesystem;

namespace {

// Shared by the fixture and CountingInteractiveQuery without a lock: the tests that report through
// this query do so from one thread.
int queries = 0;
bool interactiveAnswer = false;
QDStatus queryResult = QD_OK;

QDStatus CountingInteractiveQuery(bool* interactive) {
    ++queries;
    // A failed query leaves the output untouched, so its caller has nothing but the status to go
    // by.
    if (queryResult == QD_OK) *interactive = interactiveAnswer;
    return queryResult;
}

// Runs each test in its own registry sandbox, starting as a non-interactive process with no
// remembered answer. The answer outlives a single report, so it is reset before and after each
// test; otherwise one test's session would decide what the next one logs.
class EventlogTraceFailure : public ::testing::Test {
protected:
    void SetUp() override { UseAnswer(false, QD_OK); }
    void TearDown() override { ResetTraceFailureInteractiveCache(nullptr); }

    static void UseAnswer(bool interactive, QDStatus result) {
        queries = 0;
        interactiveAnswer = interactive;
        queryResult = result;
        ResetTraceFailureInteractiveCache(CountingInteractiveQuery);
    }
    std::string LogFile() const { return LogFileIn(sandbox.logDir()); }
    // The event lines of the log file, after its header.
    std::vector<std::string> Lines() const {
        std::string file = ReadWholeFile(LogFile());
        // A file too short to hold the header counts as having no lines, which also keeps substr
        // within its range.
        return file.size() < kWrittenHeaderSize ? std::vector<std::string>() : SplitLines(file.substr(kWrittenHeaderSize));
    }
    static std::string Expected(const std::string& written, const std::u16string& component,
                                const std::u16string& message) {
        // The timestamp comes from the written line itself. If that line starts with none, the
        // expected one begins with 28 spaces and the comparison fails.
        return ExpectedLine({LeadingTimestamp(written), component, u"E     ", message}, OwnExecutableName());
    }

    RegistrySandbox sandbox;
};

TEST_F(EventlogTraceFailure, AServiceReportsAnErrorLine) {
    EXPECT_EQ(ReportTraceFailure("svchost", "Trace Directory not set"), 0u);
    EXPECT_EQ(ReportTraceFailure("svchost", "second"), 0u);
    // Two reports but one query: the first answer is kept for the second report.
    EXPECT_EQ(queries, 1);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Expected(lines[0], u"svchost   ", u"Trace Directory not set"));
    EXPECT_EQ(lines[1], Expected(lines[1], u"svchost   ", u"second"));
}

TEST_F(EventlogTraceFailure, InteractiveProcessesAndFailedQueriesReportNothing) {
    const struct {
        bool interactive;
        QDStatus result;
    } cases[] = {{true, QD_OK}, {false, QD_E_FAIL}, {true, QD_E_FAIL}};
    for (const auto& c : cases) {
        UseAnswer(c.interactive, c.result);
        EXPECT_EQ(ReportTraceFailure("app", "first"), 0u);
        EXPECT_EQ(ReportTraceFailure("app", "second"), 0u);
        // A failed query is remembered as well: the second report does not ask again.
        EXPECT_EQ(queries, 1);
    }
    // Not even a header may appear, so the file must be absent after all three cases.
    EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(EventlogTraceFailure, NamesAndMessagesAreCutToTheirBuffers) {
    ReportTraceFailure(std::string(300, 'n').c_str(), std::string(1200, 'm').c_str());
    ReportTraceFailure("", "empty name");
    std::string accented = "Z\xC3\xBCrich";  // UTF-8; another code page shows other letters
    ReportTraceFailure(accented.c_str(), accented.c_str());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // 300 letters become 259 and 1200 become 999, one less than 260 and 1000 for the terminator.
    // The name runs from column 28 to 287, past every later stop, so the columns after it follow
    // without padding.
    EXPECT_EQ(lines[0], Expected(lines[0], std::u16string(259, u'n'), std::u16string(999, u'm')));
    EXPECT_EQ(lines[1], Expected(lines[1], std::u16string(10, u' '), u"empty name"));
    std::u16string shown = FromNarrow(accented);
    // The name is padded to ten units after its conversion: read as UTF-8, the seven bytes become
    // six letters and get four spaces.
    EXPECT_EQ(lines[2], Expected(lines[2], shown + std::u16string(10 - shown.size(), u' '), shown));
}

// Four threads whose first reports meet at a barrier, round after round with
// a fresh cache: each thread asks the session itself or reads the answer
// another one stored, and reports by that answer.
TEST_F(EventlogTraceFailure, ThreadsWhoseFirstReportsRaceAllAnswerAlike) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 10;
    const struct {
        InteractiveQuery query;
        bool reports;
    } sessions[] = {{InteractiveProcessQuery, false}, {ServiceProcessQuery, true}};
    std::set<std::string> expected;
    for (const auto& session : sessions) {
        for (int round = 0; round < kRounds; ++round) {
            ResetTraceFailureInteractiveCache(session.query);
            std::atomic<int> waiting{kThreads};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                // The suffix keeps a wrongly reported message from matching an expected one of the
                // same round and thread.
                const std::string message = "round " + std::to_string(round) + " thread " + std::to_string(t) +
                                            (session.reports ? "" : " (not reported)");
                if (session.reports) expected.insert(message);
                // The message is copied because the loop's string is gone before the thread may
                // run; the counter can be a reference because the round joins its threads before
                // the counter goes away.
                threads.emplace_back([&waiting, message] {
                    waiting.fetch_sub(1);
                    // Spins without sleeping so that the four reports start as close together as
                    // possible.
                    while (waiting.load() > 0) {
                    }
                    ReportTraceFailure("Racer", message.c_str());
                });
            }
            for (auto& thread : threads) thread.join();
        }
        if (!session.reports) {
            EXPECT_FALSE(fs::exists(LogFile()));
        }
    }
    std::set<std::string> written;
    for (const std::string& line : Lines()) {
        const size_t end = line.size() - (sizeof "\r\n" - 1);
        // A line too short to reach the message column is taken whole, so it fails the comparison
        // below instead of making substr throw.
        const std::string message = end > kMessageColumn ? line.substr(kMessageColumn, end - kMessageColumn) : line;
        EXPECT_EQ(line, Expected(line, u"Racer     ", Wide(message)));
        written.insert(message);
    }
    EXPECT_EQ(written, expected);
}

// Twenty processes that report at the same moment into one new log file.
const char kGateVariable[] = "ZURUREDU_EVL_GATE";
const int kRacers = 20;

// Announces itself with a file named after its process identifier, waits for the "go" file and
// then reports once. In an ordinary run of the suite it skips itself.
TEST(EventlogTraceFailureHelper, ReportAtTheGate) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of TwentyProcessesWriteOneHeaderAndWholeLines";
    std::string gate = std::getenv(kGateVariable);
    // Set up before the ready file is written, so that only the report is left to do when the gate
    // opens.
    ResetTraceFailureInteractiveCache(ServiceProcessQuery);
    std::string pid = std::to_string(QDProcessGetID());
    WriteWholeFile(gate + QD_PATH_SEPARATOR + "ready-" + pid, pid);
    // The limit ends the child even if its parent dies before opening the gate.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(gate + QD_PATH_SEPARATOR + "go")) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the gate never opened";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ReportTraceFailure("Racer", ("failure of " + pid).c_str());
}

TEST(EventlogTraceFailureRace, TwentyProcessesWriteOneHeaderAndWholeLines) {
    RegistrySandbox sandbox;
    ScratchDir gate;
    std::vector<ChildResult> results(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        // Each child needs a thread of its own: RunHelperTest returns the finished child's result,
        // and no child finishes before the gate opens. The results are sized beforehand, so each
        // thread writes only its own element.
        racers.emplace_back([&, i] {
            results[i] = RunHelperTest("zururedu_tests", "EventlogTraceFailureHelper.ReportAtTheGate",
                                       {{kGateVariable, gate.path()}});
        });
    }
    std::set<std::string> pids;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pids.size() < kRacers && std::chrono::steady_clock::now() < giveUp) {
        pids.clear();
        for (const auto& file : fs::directory_iterator(gate.path())) {
            std::string name = file.path().filename().string();
            // Six characters is the length of "ready-": "ready-4711" gives "4711".
            if (name.rfind("ready-", 0) == 0) pids.insert(name.substr(6));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Opened even when the wait timed out, so that the children already waiting can finish and the
    // joins return. The assertions come after the joins, because leaving the test with unjoined
    // threads would terminate the program.
    WriteWholeFile(gate.file("go"), "");
    for (auto& racer : racers) racer.join();
    for (const auto& result : results) ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ASSERT_EQ(pids.size(), size_t(kRacers));

    std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_GE(file.size(), kWrittenHeaderSize);
    std::vector<std::string> header = SplitLines(file.substr(0, kWrittenHeaderSize));
    ASSERT_EQ(header.size(), 2u);
    // Three bytes of byte order mark and the eleven characters of "Date & Time" make 14.
    EXPECT_EQ(header[0].substr(0, 14), "\xEF\xBB\xBF" "Date & Time");
    // Each line as this process would expect it from the process its
    // identifier column names; a line that names none expects nothing.
    std::set<std::string> expected, written, linePids;
    for (const std::string& line : SplitLines(file.substr(kWrittenHeaderSize))) {
        written.insert(line);
        std::string pid = line.size() > kProcessNameColumn
                              ? line.substr(kProcessColumn, line.find(' ', kProcessColumn) - kProcessColumn)
                              : "";
        // Such a line is already in `written` but gets no counterpart in `expected`, so a torn
        // line or a second header fails the comparison below. It also leaves only digits for
        // stoul.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        linePids.insert(pid);
        expected.insert(ExpectedLine({LeadingTimestamp(line), u"Racer     ", u"E     ", Wide("failure of " + pid)},
                                     OwnExecutableName(), static_cast<uint32_t>(std::stoul(pid))));
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.size(), size_t(kRacers));
    // The lines must name exactly the processes that announced themselves at the gate.
    EXPECT_EQ(linePids, pids);
}

}  // namespace
