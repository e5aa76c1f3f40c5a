// The trace file as host processes leave it: many threads writing known
// lines and dumps, the library unloaded while threads trace, first calls
// during exit, and threads that come and go by the thousand. Every piece
// is checked whole against what its thread traced (sink_file_check.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "sink_file_check.h"
#include "sink_sequence.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their allocators and shadow memory make resident sizes meaningless
#else
constexpr bool kSanitized = false;
#endif

// Output of the sequence case, in rounds of kSinkRound items shared out
// among the threads: about 10 MB, the 16 dumps above 64 KiB among it.
constexpr long kSequenceRounds = 16;

// Time limit of one host that ends while its threads trace, above its own
// watchdog's 20 s: a hang after Windows has ended the other threads, which
// that watchdog cannot see, costs this much.
constexpr int kEndSeconds = 30;

ChildOptions TimeLimit(int seconds) {
    ChildOptions options;
    options.timeoutSeconds = seconds;
    return options;
}

// The text after "name=" on the line of the host's output that starts with it.
std::string HostValue(const std::string& out, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("(^|\n)" + name + "=([^\n]*)"))) return "";
    return m[2].str();
}

struct HostRun {
    ChildResult child;
    SinkHostOutput output;
    SinkFileCheck check;
};

// The host ended by itself, with status 0.
void ExpectCleanEnd(const ChildResult& child) {
    ASSERT_FALSE(child.timedOut) << "hung past its time limit";
    ASSERT_NE(child.exitCode, kHostWatchdogStatus) << "hung; its watchdog ended it";
    ASSERT_EQ(child.exitCode, 0) << child.err;
}

class SinkProcess : public ::testing::Test {
protected:
    void SetUp() override { Configure(kSinkShownBytes); }
    void Configure(uint32_t buflen) {
        buflen_ = buflen;
        RegistrySandbox::SetSetting("Trace Level", "verbose");
        RegistrySandbox::SetSetting("Trace Directory", Dir());
        RegistrySandbox::SetSetting("Trace Buffer Length", std::to_string(buflen));
    }
    std::string Dir() const { return sandbox_.scratch().path() + QD_PATH_SEPARATOR; }
    std::vector<std::string> TraceFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Dir())) {
            if (ParseTraceFileName(entry.path().string()).pid != 0) files.push_back(entry.path().string());
        }
        return files;
    }
    // Runs `host` with a time limit of `seconds` and checks its trace file.
    HostRun RunAndCheck(const std::string& host, const std::vector<std::string>& args, int seconds) {
        HostRun run;
        run.child = RunChild(host, args, TimeLimit(seconds));
        run.output = ParseSinkHostOutput(run.child.out);
        run.check = CheckSinkFile(ReadWholeFile(run.output.traceFile), run.output, buflen_);
        return run;
    }
    RegistrySandbox sandbox_;
    uint32_t buflen_ = 0;
};

class SinkThreads : public SinkProcess, public ::testing::WithParamInterface<int> {};

TEST_P(SinkThreads, EveryLineAndDumpIsInTheFileOnceWholeAndInItsThreadsOrder) {
    const int threads = GetParam();
    const long rounds = kSequenceRounds / threads;
    const HostRun run = RunAndCheck("sink_sequence_host", {std::to_string(threads), std::to_string(rounds)}, 300);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run.child));
    ASSERT_EQ(run.check.failure, "");
    EXPECT_EQ(run.check.banners, 1);
    std::map<int, long> all;
    for (int t = 0; t < threads; ++t) all[t] = rounds * kSinkRound;
    EXPECT_EQ(run.check.items, all);
    EXPECT_GT(fs::file_size(run.output.traceFile), 64u * 65536) << "the output should fill many 64 KiB blocks";
}

INSTANTIATE_TEST_SUITE_P(Counts, SinkThreads, ::testing::Values(1, 2, 8, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Threads" + std::to_string(info.param);
                         });

// The process ends while 16 threads trace; each run checks that every item
// finished before the end is in the file and that nothing is torn.
struct EndCase {
    const char* name;
    const char* end;  // how the host ends: "exit", or "ExitProcess" on Windows
    uint32_t buflen;  // kSinkShownBytes: dumps far larger than a block
    int runs;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SinkProcessEnd : public SinkProcess, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SinkProcessEnd, WhileSixteenThreadsTraceKeepsEveryFinishedItemAndTearsNone) {
    Configure(GetParam().buflen);
    for (int n = 0; n < GetParam().runs; ++n) {
        SCOPED_TRACE("run " + std::to_string(n));
        const HostRun run = RunAndCheck("sink_exit_host", {GetParam().end, std::to_string(kSinkRound)}, kEndSeconds);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run.child));
        ASSERT_EQ(run.check.failure, "");
        EXPECT_EQ(run.check.banners, 1);
        ASSERT_EQ(run.output.finished.size(), static_cast<size_t>(kSinkMaxThreads)) << "the host did not report";
        for (const auto& [thread, finished] : run.output.finished) {
            const auto found = run.check.items.find(thread);
            EXPECT_GE(found == run.check.items.end() ? 0 : found->second, finished)
                << "thread " << thread << " finished " << finished << " items before the end";
        }
        fs::remove(run.output.traceFile);
    }
}

const EndCase kEndCases[] = {
    {"ExitWithSmallDumps", "exit", 512, 20},
    {"ExitWithLargeDumps", "exit", kSinkShownBytes, 4},
#ifdef _WIN32
    {"ExitProcessWithSmallDumps", "ExitProcess", 512, 20},
    {"ExitProcessWithLargeDumps", "ExitProcess", kSinkShownBytes, 4},
#endif
};

INSTANTIATE_TEST_SUITE_P(Ends, SinkProcessEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// dlclose or FreeLibrary once 16 threads have traced and ended: the unload
// writes everything, and a new load of the library traces again.
TEST_F(SinkProcess, UnloadByTheLoaderWritesEveryItemAndANewLoadTraces) {
    ChildResult child = RunChild("sink_reload_host", {}, TimeLimit(300));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(child));
    SinkHostOutput host = ParseSinkHostOutput(child.out);
    EXPECT_EQ(HostValue(child.out, "unloaded"), "1") << "the library stayed in the process";
    const size_t sizeAfterUnload = std::stoul(HostValue(child.out, "sizeAfterUnload"));
    const std::string secondFile = HostValue(child.out, "secondTraceFile");
    const std::string bytes = ReadWholeFile(host.traceFile);
    ASSERT_GE(bytes.size(), sizeAfterUnload);

    const SinkFileCheck check = CheckSinkFile(bytes.substr(0, sizeAfterUnload), host, kSinkShownBytes);
    ASSERT_EQ(check.failure, "");
    EXPECT_EQ(check.banners, 1);
    EXPECT_EQ(check.items, host.finished) << "the file held this when the library was gone";

    // Two loads in one millisecond share the file name: the second continues it.
    const std::string secondBytes =
        secondFile == host.traceFile ? bytes.substr(sizeAfterUnload) : ReadWholeFile(secondFile);
    if (secondFile != host.traceFile) {
        EXPECT_EQ(bytes.size(), sizeAfterUnload) << "written after the unload";
    }
    const std::vector<std::string> lines = TraceFileLines(secondBytes);
    ASSERT_EQ(lines.size(), 2u) << secondBytes;
    std::smatch banner, line;
    ASSERT_TRUE(std::regex_match(lines[0], banner, kTraceLineHeader)) << lines[0];
    EXPECT_EQ(banner[4].str(), "------ " + ParseTraceFileName(secondFile).process +
                                   " Inited ZURUREDU DConfig level=99  buflen=" + std::to_string(kSinkShownBytes) +
                                   "  filename=" + secondFile + " ------");
    ASSERT_TRUE(std::regex_match(lines[1], line, kTraceLineHeader)) << lines[1];
    EXPECT_EQ(line[3].str(), "RELOAD        ");
    EXPECT_EQ(line[4].str(), "traced after a new load");
}

// 16 threads make their first trace call, which loads the settings, just as
// the process exits: no hang, no crash, no report of ThreadSanitizer (the
// suite runs under it too), and whatever reached the file is whole.
TEST_F(SinkProcess, FirstCallsWhileTheProcessExitsEndCleanly) {
    Configure(512);
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildResult child = RunChild("sink_first_call_exit_host", {}, TimeLimit(kEndSeconds));
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(child));
        const std::vector<std::string> files = TraceFiles();
        ASSERT_LE(files.size(), 1u);
        if (files.empty()) continue;  // the unload came before the first load
        SinkHostOutput host = ParseSinkHostOutput(child.out);
        host.traceFile = files[0];
        host.pid = ParseTraceFileName(files[0]).pid;
        const SinkFileCheck check = CheckSinkFile(ReadWholeFile(files[0]), host, buflen_);
        EXPECT_EQ(check.failure, "");
        EXPECT_LE(check.banners, 1);
        fs::remove(files[0]);
    }
}

// 20,000 threads, a few alive at a time, one line each: every line once,
// and the host's memory after the last thread no larger than after the
// first 2,000 but for a margin (a leak of 1 KiB per thread would pass it).
TEST_F(SinkProcess, ThreadChurnKeepsEveryLineAndLeaksNoMemory) {
    const long threads = 20000;
    ChildResult child = RunChild("sink_churn_host", {std::to_string(threads), "4"}, TimeLimit(600));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(child));
    const std::string traceFile = HostValue(child.out, "traceFile");
    std::set<long> seen;
    int banners = 0;
    const std::regex churn(R"(churn (\d{6}))");
    for (const std::string& line : TraceFileLines(ReadWholeFile(traceFile))) {
        std::smatch m, body;
        ASSERT_TRUE(std::regex_match(line, m, kTraceLineHeader)) << line;
        const std::string message = m[4].str();
        if (m[3].str() == "CHURN         " && std::regex_match(message, body, churn)) {
            EXPECT_TRUE(seen.insert(std::stol(body[1].str())).second) << "twice: " << line;
        } else {
            EXPECT_EQ(message.rfind("------ ", 0), 0u) << line;
            ++banners;
        }
    }
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads));
    if (!seen.empty()) {
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), threads - 1);
    }
    if (kSanitized) return;
    const unsigned long long afterFirst = std::stoull(HostValue(child.out, "residentAfterFirst"));
    const unsigned long long afterLast = std::stoull(HostValue(child.out, "residentAfterLast"));
    ASSERT_GT(afterFirst, 0u) << "the host could not read its resident memory";
    EXPECT_LE(afterLast, afterFirst + (16ull << 20)) << "after 2,000 threads " << afterFirst << " bytes";
}

}  // namespace
