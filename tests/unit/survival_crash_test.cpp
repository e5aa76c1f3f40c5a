// The trace buffer's survival, process by process: a host whose thread ends
// the process while 15 others trace, recoveries killed halfway and run
// again, a live host's files beside other set-ups and the tool. After each,
// every piece whose call returned is in the dead host's trace file once,
// whole and in its thread's order (survival_file_check.h, first checked on
// files made here). The deaths of each platform and the kills at random
// moments: posix/ and win32/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "c_library_format.h"
#include "child_process.h"
#include "survival/buffer_file.h"
#include "survival_crash_fixture.h"
#include "survival_file_check.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// The checker itself, on small files made here: each fault it must find,
// and the files it must pass. The ledger: thread 0 returned 3 calls,
// thread 1 returned 2, the others none; 1 each when the host began to end.
constexpr int kBanner = -1;
struct FileCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> pieces;  // (thread, number) or kBanner, in file order
    size_t cut;                                    // bytes taken off the file's end
    CrashEnd end;
    const char* finds;  // what the failure names; empty: the file passes
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kFileCases[] = {
    {"Whole", {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, 0, CrashEnd::kKilled, ""},
    {"AndThePieceInFlight", {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}}, 0, CrashEnd::kKilled, ""},
    {"TwoPastTheLedger",
     {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}, {0, 4}},
     0,
     CrashEnd::kKilled,
     "more than the one in flight"},
    {"AReturnedPieceMissing",
     {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 2}},
     0,
     CrashEnd::kKilled,
     "returned but are not in the file"},
    {"APieceTwice",
     {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 1}, {0, 2}},
     0,
     CrashEnd::kKilled,
     "a second copy or out of order"},
    {"OutOfOrder",
     {{kBanner, 0}, {0, 0}, {1, 0}, {0, 2}, {0, 1}, {1, 1}},
     0,
     CrashEnd::kKilled,
     "the pieces between are missing"},
    {"TornLastPiece", {{kBanner, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, 1, CrashEnd::kKilled, "is not whole"},
    {"BannerNotFirst", {{0, 0}, {kBanner, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, 0, CrashEnd::kKilled, "not the banner"},
    {"UnloadedWithoutWhatReturnedAfterTheEndBegan", {{kBanner, 0}, {0, 0}, {1, 0}}, 0, CrashEnd::kUnloaded, ""},
    {"UnloadedWithoutWhatReturnedBefore",
     {{kBanner, 0}, {1, 0}},
     0,
     CrashEnd::kUnloaded,
     "returned but are not in the file"},
};

class SurvivalFileCheck : public ::testing::TestWithParam<FileCase> {};

TEST_P(SurvivalFileCheck, FindsEachFaultAndPassesWholeFiles) {
    CrashLedgerRead ledger;
    ledger.whole = ledger.tracing = true;
    ledger.pid = 1234;
    ledger.traceFile = "20261226_112641.980_crash_1234_COMM.TRC";
    ledger.returned[0] = 3;
    ledger.returned[1] = 2;
    ledger.returnedAtEnd[0] = ledger.returnedAtEnd[1] = 1;
    for (uint64_t& bytes : ledger.dumpBytes) bytes = 0x10000;
    const std::string address = CLibraryFormat("%p", reinterpret_cast<const void*>(uintptr_t{0x10000}));
    std::string file;
    for (const auto& [thread, number] : GetParam().pieces) {
        char ids[32];
        std::snprintf(ids, sizeof ids, "[001234,%06d]", 2000 + thread);
        const std::string module = thread == kBanner ? "crash" : CrashModuleOf(thread).text;
        const std::string header = "2026/26/12 11:26:41.980 " + std::string(ids) + module +
                                   std::string(14 - module.size(), ' ') + " - ";
        file += thread == kBanner ? ExpectedCrashBanner(header, ledger.traceFile, kCrashBufferLength)
                                  : ExpectedCrashPiece(header, thread, number, address, kCrashBufferLength);
    }
    file.resize(file.size() - GetParam().cut);
    const std::string failure = CheckCrashFile(file, ledger, kCrashBufferLength, GetParam().end).failure;
    if (std::string(GetParam().finds).empty()) {
        EXPECT_EQ(failure, "");
    } else {
        EXPECT_NE(failure.find(GetParam().finds), std::string::npos) << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SurvivalFileCheck, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Thread 0 (main) dies after this many pieces: right after the others
// began (its piece 0 is the process's first call), before and after its
// first large dump (its 4,096th).
const uint32_t kDeathPoints[] = {2, 1000, 4100};

TEST_P(SurvivalDeath, TheNextSetUpRecoversEveryReturnedPieceOnceWholeAndInOrder) {
    for (const uint32_t pieces : kDeathPoints) {
        SCOPED_TRACE("thread 0 dies after " + std::to_string(pieces) + " pieces");
        ChildOptions limit;
        limit.timeoutSeconds = kCrashHostSeconds;
        const ChildResult child = RunChild(kCrashHost, LedgerHostArgs(GetParam().mode, {std::to_string(pieces)}), limit);
        ASSERT_EQ(child.exitCode, GetParam().status) << child.err;
        const CrashLedgerRead ledger = Ledger();
        EXPECT_EQ(ledger.returned[0], pieces) << "thread 0 went on after its death";
        ExpectBuffersLetGo();
        RunSetUpHost();
        ASSERT_NO_FATAL_FAILURE(ExpectRecovered(ledger, GetParam().end));
        ClearTraceDir();
    }
}

// What a recoverer has changed so far of one dead host's files: whether
// the buffer file is still there and when it was last written (its plan is
// noted in it), and the trace file's size. Seen without opening either
// file: an open handle on Windows would keep the recoverer from removing
// the buffer.
struct FilesState {
    bool bufferLeft = false;
    fs::file_time_type bufferWritten;
    uintmax_t traceSize = 0;
    bool operator==(const FilesState& other) const {
        return bufferLeft == other.bufferLeft && bufferWritten == other.bufferWritten &&
               traceSize == other.traceSize;
    }
};

std::vector<FilesState> StateOf(const std::vector<CrashLedgerRead>& dead) {
    std::vector<FilesState> states;
    for (const CrashLedgerRead& ledger : dead) {
        std::error_code error;
        const std::string buffer = ledger.traceFile + kBufferFileEnding;
        states.push_back({fs::exists(buffer, error), fs::last_write_time(buffer, error),
                          fs::file_size(ledger.traceFile, error)});
    }
    return states;
}

// Whether a recovery of `traceFile` has noted its plan in the buffer file's
// header, read at its place there only to tell how far a killed recoverer
// came, never to judge the outcome; and only while no recoverer runs.
bool PlanNoted(const std::string& traceFile) {
    std::ifstream buffer(traceFile + kBufferFileEnding, std::ios::binary);
    char begun[4] = {};
    buffer.seekg(static_cast<std::streamoff>(offsetof(BufferFileHeader, recovery) + offsetof(RecoveryNotes, begun)));
    return buffer.read(begun, sizeof begun).good() && begun[0] == 1;
}

// Waits without sleeping: a sleep takes longer than a recovery.
void SpinFor(uint32_t microseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// How long a set-up host takes from its start to its end.
uint32_t SetUpMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    HostProcess host(kCrashHost, {"setup"});
    host.Wait();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// The recoverers killed in turn in each round: the set-up of a host at a
// random moment of the first half of its life (its recovery comes later);
// a set-up a moment after it first appends to a trace file (the append may
// be cut, or complete with the buffer file not yet removed); the tool a
// random moment after it first changes a file (notes a plan, cuts or
// appends to a trace file, removes a buffer file).
enum class Moment { kOfItsLife, kAfterItsFirstAppend, kAfterItsFirstChange };
struct KilledRecovery {
    const char* name;
    bool tool;  // `zururedu recover DIRECTORY`; else a host's set-up
    Moment moment;
};
const KilledRecovery kKilledRecoveries[] = {
    {"a set-up", false, Moment::kOfItsLife},
    {"a set-up", false, Moment::kAfterItsFirstAppend},
    {"zururedu recover", true, Moment::kAfterItsFirstChange},
};

// Whether `now` shows the change a kill at `moment` waits for.
bool Changed(Moment moment, const std::vector<FilesState>& start, const std::vector<FilesState>& now) {
    if (moment != Moment::kAfterItsFirstAppend) return now != start;
    for (size_t host = 0; host < start.size(); ++host) {
        if (now[host].traceSize > start[host].traceSize) return true;
    }
    return false;
}

// Each round: three hosts killed while they trace, so that a recovery takes
// long enough to be killed halfway; their recoverers killed in turn; then a
// set-up that ends. Each dead host's file holds each piece once.
// Instantiated with the platform's SurvivalCrashPart tests.
TEST_P(SurvivalCrashPart, RecoveriesKilledAtRandomMomentsAndAFinalOneAppendEachPieceOnce) {
    constexpr int kRounds = 30 / kCrashRoundsDivisor;
    constexpr int kDeadHosts = 3;
    std::mt19937 random(kCrashSeed);
    const uint32_t span = SetUpMicroseconds() / 2;
    std::uniform_int_distribution<uint32_t> hostDelays(0, 20000), lifeDelays(0, span), appendDelays(0, 20),
        changeDelays(0, 500);
    const auto delayAfter = [&](Moment moment) {
        return moment == Moment::kOfItsLife             ? lifeDelays(random)
               : moment == Moment::kAfterItsFirstAppend ? appendDelays(random)
                                                        : changeDelays(random);
    };
    int halfway = 0, notBegun = 0, done = 0;
    const CrashRounds mine = RoundsOfPart(kRounds, GetParam(), kCrashParts);
    for (int round = 0; round < mine.end; ++round) {
        if (round < mine.begin) {  // another part's: its moments are drawn all the same
            for (int host = 0; host < kDeadHosts; ++host) hostDelays(random);
            for (const KilledRecovery& kill : kKilledRecoveries) delayAfter(kill.moment);
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(kCrashSeed) + ", round " + std::to_string(round));
        std::vector<CrashLedgerRead> dead;
        for (int host = 0; host < kDeadHosts; ++host) {
            const uint32_t hostDelay = hostDelays(random);
            SCOPED_TRACE("host " + std::to_string(host) + " killed " + std::to_string(hostDelay) +
                         " us after it traced");
            dead.push_back(KillTracingHost(hostDelay, host));
            ASSERT_FALSE(HasFailure());
        }
        ExpectBuffersLetGo();
        for (const KilledRecovery& kill : kKilledRecoveries) {
            const uint32_t delay = delayAfter(kill.moment);
            SCOPED_TRACE(std::string(kill.name) + " killed " + std::to_string(delay) + " us after " +
                         (kill.moment == Moment::kOfItsLife             ? "its start"
                          : kill.moment == Moment::kAfterItsFirstAppend ? "its first append"
                                                                        : "its first change"));
            const std::vector<FilesState> start = StateOf(dead);
            HostProcess recoverer(kill.tool ? "zururedu" : kCrashHost,
                                  kill.tool ? std::vector<std::string>{"recover", TraceDir()}
                                            : std::vector<std::string>{"setup"});
            while (kill.moment != Moment::kOfItsLife && recoverer.Running() &&
                   !Changed(kill.moment, start, StateOf(dead))) {
            }
            SpinFor(delay);
            recoverer.Kill();
            const int status = recoverer.Wait();
            EXPECT_TRUE(status == kHostKilledStatus || status == 0) << status;
            ExpectBuffersLetGo();
            const std::vector<FilesState> left = StateOf(dead);
            bool anyLeft = false, anyNoted = false;
            for (size_t host = 0; host < dead.size(); ++host) {
                anyLeft = anyLeft || left[host].bufferLeft;
                anyNoted = anyNoted || (left[host].bufferLeft && PlanNoted(dead[host].traceFile));
            }
            if (anyNoted) {
                ++halfway;
            } else if (anyLeft) {
                ++notBegun;
            } else {
                ++done;
            }
        }
        const std::string finalSetUp = RunSetUpHost();
        for (const CrashLedgerRead& ledger : dead) ASSERT_NO_FATAL_FAILURE(ExpectRecovered(ledger));
        // The killed set-ups' own files, recovered by the next set-up.
        for (const auto& entry : fs::directory_iterator(TraceDir())) {
            const std::string path = entry.path().string();
            const bool deadHosts =
                std::any_of(dead.begin(), dead.end(), [&](const CrashLedgerRead& l) { return l.traceFile == path; });
            if (deadHosts || path == finalSetUp) continue;
            EXPECT_EQ(CheckSetUpFile(ReadWholeFile(path), path, kCrashBufferLength, false), "") << path;
        }
        ASSERT_FALSE(HasFailure());
        ClearTraceDir();
    }
    std::printf("%d recoveries killed: %d halfway through a buffer file (its plan noted), %d with buffer files "
                "not begun, %d when all were done\n",
                (mine.end - mine.begin) * static_cast<int>(std::size(kKilledRecoveries)), halfway, notBegun, done);
}

// A host that traced and now waits, tracing nothing: its buffer is still.
TEST_F(SurvivalCrash, ALiveHostsBufferAndTraceFileAreLeftAloneByOtherSetUpsAndTheTool) {
    constexpr uint32_t kPieces = 500;  // per thread: some blocks written, the last one buffered
    HostProcess host(kCrashHost, LedgerHostArgs("quiet", {std::to_string(kPieces), GatePath()}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilTracing(host));
    const CrashLedgerRead ledger = Ledger();
    const std::string bufferFile = ledger.traceFile + kBufferFileEnding;
    const std::string traceBefore = ReadHeldFile(ledger.traceFile), bufferBefore = ReadHeldFile(bufferFile);
    ASSERT_FALSE(bufferBefore.empty()) << "the live host has no buffer file";
    ASSERT_FALSE(traceBefore.empty()) << "the live host's trace file cannot be read";

    RunSetUpHost();
    ChildOptions limit;
    limit.timeoutSeconds = kCrashHostSeconds;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"files"}, std::vector<std::string>{"recover", TraceDir()}}) {
        const ChildResult tool = RunChild("zururedu", command, limit);
        EXPECT_EQ(tool.exitCode, 0) << "zururedu " << command[0] << ": " << tool.err;
    }
    EXPECT_TRUE(ReadHeldFile(bufferFile) == bufferBefore) << "the live host's buffer file changed";
    EXPECT_TRUE(ReadHeldFile(ledger.traceFile) == traceBefore) << "the live host's trace file changed";

    WriteWholeFile(GatePath(), "");
    ASSERT_EQ(host.Wait(), 0);
    const CrashFileCheck check =
        CheckCrashFile(ReadWholeFile(ledger.traceFile), ledger, kCrashBufferLength, CrashEnd::kKilled);
    ASSERT_EQ(check.failure, "");
    for (int t = 0; t < kCrashThreads; ++t) EXPECT_EQ(check.pieces[t], kPieces) << "thread " << t;
    EXPECT_EQ(BufferFiles(), std::vector<std::string>{}) << "left after the clean end";
}

}  // namespace
