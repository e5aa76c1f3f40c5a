/*
 * Starts crash hosts on a sandboxed trace directory, kills them and checks what a recovery leaves
 * there. In a kill round the host's ledger is polled until it says the host traces, the host is
 * killed and waited for, a set-up host recovers the buffer file, and the dead host's trace file is
 * held against the ledger. The order matters: the counts are final once the host has ended, and
 * ExpectRecovered needs a set-up run before it. Ledgers lie beside the trace directory, so
 * clearing that directory leaves them in place.
 */
#include "survival_crash_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "child_process.h"
#include "platform/qd_platform.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {
bool IsBufferFile(const std::string& name) {
    const size_t ending = sizeof kBufferFileEnding - 1;
    return name.size() > ending && name.compare(name.size() - ending, ending, kBufferFileEnding) == 0;
}

// Gives 0 for a file that is missing, so a trace file not there before the recovery counts as
// empty.
uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}
}  // namespace

SurvivalCrash::SurvivalCrash() {
    fs::create_directory(sandbox_.scratch().file("trace"));
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", TraceDir());
    RegistrySandbox::SetSetting("Trace Buffer Length", std::to_string(kCrashBufferLength));
}

std::string SurvivalCrash::TraceDir() const { return sandbox_.scratch().file("trace") + QD_PATH_SEPARATOR; }
std::string SurvivalCrash::LedgerPath(int ledger) const {
    return sandbox_.scratch().file("ledger" + std::to_string(ledger));
}
std::string SurvivalCrash::GatePath() const { return sandbox_.scratch().file("gate"); }

// Reads the file anew at each call. A file not there yet, or not of the ledger's size, reads as
// `tracing` false, which lets WaitUntilTracing poll before the host has made it.
CrashLedgerRead SurvivalCrash::Ledger(int ledger) const { return ReadCrashLedger(ReadWholeFile(LedgerPath(ledger))); }

std::vector<std::string> SurvivalCrash::LedgerHostArgs(const std::string& mode, const std::vector<std::string>& more,
                                                      int ledger) const {
    fs::remove(LedgerPath(ledger));
    std::vector<std::string> args{mode, LedgerPath(ledger)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void SurvivalCrash::WaitUntilTracing(HostProcess& host, int ledger) {
    ASSERT_TRUE(host.started()) << "the host did not start";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kCrashHostSeconds);
    // The ledger is looked at before the process, so a host whose ledger already says it traces
    // passes even if it has ended since.
    while (!Ledger(ledger).tracing) {
        ASSERT_TRUE(host.Running()) << "the host ended with status " << host.Wait() << " before it traced";
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the host did not begin to trace";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

CrashLedgerRead SurvivalCrash::KillTracingHost(uint32_t delayMicroseconds, int ledger) {
    HostProcess host(kCrashHost, LedgerHostArgs("run", {}, ledger));
    WaitUntilTracing(host, ledger);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
    host.Kill();
    // The counts are final after this wait; until then the host's threads may still add to them.
    // The status also shows that the kill ended the host, not an end of its own.
    EXPECT_EQ(host.Wait(), kHostKilledStatus);
    return Ledger(ledger);
}

std::string SurvivalCrash::RunSetUpHost() {
    ChildOptions limit;
    limit.timeoutSeconds = kCrashHostSeconds;
    const ChildResult child = RunChild(kCrashHost, {"setup"}, limit);
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0) << child.err;
    std::smatch file;
    const std::string out = child.out;
    if (!std::regex_search(out, file, std::regex("traceFile=([^\n]+)"))) {
        ADD_FAILURE() << "the set-up host named no trace file: " << out;
        return "";
    }
    EXPECT_EQ(CheckSetUpFile(ReadWholeFile(file[1].str()), file[1].str(), kCrashBufferLength, true), "");
    return file[1].str();
}

std::vector<std::string> SurvivalCrash::BufferFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TraceDir())) {
        if (IsBufferFile(entry.path().filename().string())) names.push_back(entry.path().filename().string());
    }
    return names;
}

void SurvivalCrash::ExpectBuffersLetGo() {
    for (const std::string& name : BufferFiles()) {
        EXPECT_FALSE(FileIsHeld(TraceDir() + name)) << name << " is still held once its process was seen to end";
    }
}

void SurvivalCrash::ExpectRecovered(const CrashLedgerRead& ledger, CrashEnd end) {
    EXPECT_EQ(BufferFiles(), std::vector<std::string>{}) << "left after the recovery";
    ASSERT_TRUE(ledger.whole && ledger.tracing) << "the host left no ledger";
    const CrashFileCheck check = CheckCrashFile(ReadWholeFile(ledger.traceFile), ledger, kCrashBufferLength, end);
    ASSERT_EQ(check.failure, "") << "in " << ledger.traceFile;
}

void SurvivalCrash::ClearTraceDir() {
    for (const auto& entry : fs::directory_iterator(TraceDir())) fs::remove(entry.path());
}

void SurvivalCrash::KillAtRandomMoments(int rounds, uint32_t maxDelayMilliseconds, int part, int parts) {
    std::mt19937 random(kCrashSeed);
    std::uniform_int_distribution<uint32_t> delays(0, maxDelayMilliseconds * 1000);
    uint64_t recoveredBytes = 0, fileBytes = 0;
    const CrashRounds mine = RoundsOfPart(rounds / kCrashRoundsDivisor, part, parts);
    for (int round = 0; round < mine.end; ++round) {
        // Drawn before the skip, so that a round has the same delay whichever part runs it. With
        // 100 rounds in 5 parts, part 1 runs rounds 20 to 39 and first draws the 20 delays before
        // them.
        const uint32_t delay = delays(random);
        if (round < mine.begin) continue;  // another part's
        SCOPED_TRACE("seed " + std::to_string(kCrashSeed) + ", round " + std::to_string(round) + ": killed " +
                     std::to_string(delay) + " us after the host traced");
        const CrashLedgerRead ledger = KillTracingHost(delay);
        // A failed ASSERT in WaitUntilTracing leaves just that function, so the failure is looked
        // for here.
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(BufferFiles().size(), 1u) << "the dead host's buffer file";
        // Taken before the set-up runs: the growth after it is what the recovery added.
        const uintmax_t before = SizeOf(ledger.traceFile);
        ExpectBuffersLetGo();
        RunSetUpHost();
        ASSERT_NO_FATAL_FAILURE(ExpectRecovered(ledger));
        ASSERT_FALSE(HasFailure());
        fileBytes += SizeOf(ledger.traceFile);
        recoveredBytes += SizeOf(ledger.traceFile) - before;
        // The next round starts with an empty directory, so that its count of one buffer file is
        // the new host's alone.
        ClearTraceDir();
    }
    std::printf("%d hosts killed: %.1f MB of trace files, %.1f MB of them recovered from buffer files\n",
                mine.end - mine.begin, fileBytes / 1e6, recoveredBytes / 1e6);
}
