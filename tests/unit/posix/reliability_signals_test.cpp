// Writes that would raise SIGPIPE (a reader that is gone) or SIGXFSZ (the
// file size limit) on Linux: the library's writes fail, the host lives, and a
// host's own pending signal stays its own. Signal dispositions, masks and
// limits are process-wide, so every case runs in a fresh process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/quiet_write.h"
#include "registry_sandbox.h"
#include "test_env.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

const char kCaseVariable[] = "ZURUREDU_QUIET_WRITE_CASE";
constexpr size_t kFileSizeLimit = 4096;

enum class Target { kPipeWithoutReader, kFileAtItsLimit };
enum class Host {
    kDefault,     // the signal's default action, which would end the process
    kHandler,     // a handler of the host's, which must not be called
    kBlocked,     // the host blocks the signal itself
    kOwnPending,  // the host blocks it and has one of its own pending
};

struct QuietWriteCase {
    const char* name;
    Target target;
    Host host;
};

const QuietWriteCase kQuietWriteCases[] = {
    {"ReaderGone", Target::kPipeWithoutReader, Host::kDefault},
    {"ReaderGoneWithAHandler", Target::kPipeWithoutReader, Host::kHandler},
    {"ReaderGoneSignalBlocked", Target::kPipeWithoutReader, Host::kBlocked},
    {"ReaderGoneOwnSignalPending", Target::kPipeWithoutReader, Host::kOwnPending},
    {"FileSizeLimit", Target::kFileAtItsLimit, Host::kDefault},
    {"FileSizeLimitWithAHandler", Target::kFileAtItsLimit, Host::kHandler},
    {"FileSizeLimitSignalBlocked", Target::kFileAtItsLimit, Host::kBlocked},
    {"FileSizeLimitOwnSignalPending", Target::kFileAtItsLimit, Host::kOwnPending},
};

volatile sig_atomic_t handlerCalls = 0;
void CountCall(int) { handlerCalls = handlerCalls + 1; }

sigset_t Only(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    return set;
}

bool IsPending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

sigset_t CurrentMask() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// Runs in the child that the test below starts, one case per child.
TEST(ReliabilityQuietWriteHelper, WriteMeetsItsCase) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of ReliabilityQuietWrite.*";
    const char* name = std::getenv(kCaseVariable);
    ASSERT_NE(name, nullptr);
    const QuietWriteCase* found = nullptr;
    for (const QuietWriteCase& c : kQuietWriteCases) {
        if (std::strcmp(c.name, name) == 0) found = &c;
    }
    ASSERT_NE(found, nullptr) << name;
    const QuietWriteCase& c = *found;
    const int raised = c.target == Target::kPipeWithoutReader ? SIGPIPE : SIGXFSZ;
    const int expectedError = c.target == Target::kPipeWithoutReader ? EPIPE : EFBIG;
    const sigset_t only = Only(raised);

    if (c.host == Host::kHandler) signal(raised, CountCall);
    if (c.host == Host::kBlocked || c.host == Host::kOwnPending) pthread_sigmask(SIG_BLOCK, &only, nullptr);
    if (c.host == Host::kOwnPending) {
        raise(raised);
        ASSERT_TRUE(IsPending(raised));
    }
    const sigset_t maskBefore = CurrentMask();

    ScratchDir dir;
    int fd = -1;
    if (c.target == Target::kPipeWithoutReader) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        fd = ends[1];
    } else {
        fd = open(dir.file("limited").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        rlimit size;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &size), 0);
        size.rlim_cur = kFileSizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &size), 0);
    }
    const std::string bytes(2 * kFileSizeLimit, 'x');
    errno = 0;
    EXPECT_EQ(WriteAllQuietly(fd, bytes.data(), bytes.size()), expectedError);
    EXPECT_EQ(errno, expectedError);
    close(fd);

    const sigset_t maskAfter = CurrentMask();
    EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE)) << "the mask was not restored";
    EXPECT_EQ(sigismember(&maskAfter, SIGXFSZ), sigismember(&maskBefore, SIGXFSZ)) << "the mask was not restored";
    if (c.host == Host::kOwnPending) {
        // The host's signal, once: the write's merged into it and was not taken.
        const timespec noWait = {0, 0};
        EXPECT_EQ(sigtimedwait(&only, nullptr, &noWait), raised) << "the host's own pending signal was taken";
    }
    EXPECT_FALSE(IsPending(raised)) << "the write's signal was left pending";
    EXPECT_EQ(handlerCalls, 0) << "the write's signal reached the host's handler";
    if (c.target == Target::kFileAtItsLimit) {
        EXPECT_EQ(fs::file_size(dir.file("limited")), kFileSizeLimit);
    }
}

class ReliabilityQuietWrite : public ::testing::TestWithParam<QuietWriteCase> {};

TEST_P(ReliabilityQuietWrite, FailsTheWriteAndTakesOnlyTheSignalItRaised) {
    ChildResult child =
        RunHelperTest("zururedu_tests", "ReliabilityQuietWriteHelper.WriteMeetsItsCase", {{kCaseVariable, GetParam().name}});
    EXPECT_EQ(child.exitCode, 0) << "128 + the signal that ended it, or a failure:\n" << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReliabilityQuietWrite, ::testing::ValuesIn(kQuietWriteCases),
                         [](const ::testing::TestParamInfo<QuietWriteCase>& info) { return std::string(info.param.name); });

// ---- hosts of the real library ----------------------------------------------

struct StandardErrorCase {
    const char* name;
    std::vector<std::string> args;
    const char* out;
};

class ReliabilityStandardErrorGone : public ::testing::TestWithParam<StandardErrorCase> {};

// Standard error is a pipe whose reader is gone and lines go to the debugger
// channel: the host lives, and nothing more goes to standard error, not even
// once it is a live pipe again.
TEST_P(ReliabilityStandardErrorGone, EndsTheDebuggerOutputNotTheHost) {
    RegistrySandbox sandbox;
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace with OutputDebugString", "yes");
    ChildResult child = RunChild("rel_signal_host", GetParam().args);
    EXPECT_EQ(child.exitCode, 0) << "ended by signal " << child.exitCode - 128;
    EXPECT_EQ(child.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ReliabilityStandardErrorGone,
    ::testing::Values(StandardErrorCase{"DefaultAction", {"stderr-gone"}, "bytesAfter=0 handled=0\n"},
                      StandardErrorCase{"HostsHandler", {"stderr-gone", "handler"}, "bytesAfter=0 handled=0\n"},
                      // The host's own SIGPIPE, pending before the lines, reaches it once.
                      StandardErrorCase{"HostsOwnPending", {"stderr-gone", "own-pending"}, "bytesAfter=0 handled=1\n"}),
    [](const ::testing::TestParamInfo<StandardErrorCase>& info) { return std::string(info.param.name); });

// The trace file reaches the file size limit: the host lives and the file
// holds the whole lines that fit under the limit, none cut.
TEST(ReliabilityFileSizeLimit, StopsTheTraceFileNotTheHost) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    fs::create_directories(traceDir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    const size_t limit = 100000;  // more than one 64 KiB block, less than the lines
    const int lineCount = 5000;
    ChildResult child = RunChild("rel_signal_host", {"fsize", std::to_string(limit), std::to_string(lineCount)});
    ASSERT_EQ(child.exitCode, 0) << "ended by signal " << child.exitCode - 128 << "\n" << child.err;
    EXPECT_EQ(child.out, "lived\n");

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(traceDir)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = ReadWholeFile(files[0].string());
    ASSERT_LE(bytes.size(), limit);
    ASSERT_EQ(bytes.back(), '\n') << "the file ends with a whole line";
    const std::vector<std::string> lines = TraceFileLines(bytes);
    ASSERT_GT(lines.size(), 1u);
    std::smatch header;
    ASSERT_TRUE(std::regex_match(lines[0], header, kTraceLineHeader)) << lines[0];
    EXPECT_EQ(header[4].str(), "------ rel_signal_host Inited ZURUREDU DConfig level=99  buflen=32  filename=" +
                                   files[0].string() + " ------");
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], header, kTraceLineHeader)) << lines[i];
        char text[64];
        std::snprintf(text, sizeof text, "line %05zu of a trace that meets a limit", i - 1);
        ASSERT_EQ(header[3].str(), "SIGNAL        ");
        ASSERT_EQ(header[4].str(), text);
    }
    // Every line has the same width: the next one would not have fitted.
    EXPECT_GT(bytes.size() + lines.back().size() + 1, limit);
}

// vesk.log is already past the limit when a set-up failure is reported: the
// report fails, the host lives, the file is left as it was.
TEST(ReliabilityFileSizeLimit, StopsTheEventLogNotTheHost) {
    RegistrySandbox sandbox;
    RegistrySandbox::SetSetting("Trace Level", "verbose");  // and no trace directory: a report
    fs::create_directories(sandbox.logDir());
    const std::string log = LogFileIn(sandbox.logDir());
    const std::string before = kEventLogHeader + std::string(2 * kFileSizeLimit, '.') + "\r\n";
    WriteWholeFile(log, before);
    ChildOptions detached;
    detached.detached = true;  // session 0: the failure is reported
    ChildResult child = RunChild("rel_signal_host", {"fsize", std::to_string(kFileSizeLimit), "1"}, detached);
    EXPECT_EQ(child.exitCode, 0) << "ended by signal " << child.exitCode - 128 << "\n" << child.err;
    EXPECT_EQ(child.out, "lived\n");
    EXPECT_EQ(ReadWholeFile(log), before);
}

// The store is larger than the file size limit and four values are missing:
// their write-back fails, the host lives, the store and its directory are
// left as they were (no temporary copy stays behind).
TEST(ReliabilityFileSizeLimit, StopsTheStoreWriteBackNotTheHost) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    fs::create_directories(traceDir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    RegistrySandbox::Set(4, "Software\\ZururueduTest\\Padding", "Padding", std::string(2 * kFileSizeLimit, 'p'));
    const std::string storeDir = std::getenv("QD_REGISTRY_DIR");
    const std::string before = ReadWholeFile(storeDir + "/machine.reg");
    ASSERT_GT(before.size(), kFileSizeLimit);
    std::vector<std::string> namesBefore;
    for (const auto& entry : fs::directory_iterator(storeDir)) namesBefore.push_back(entry.path().filename());

    ChildResult child = RunChild("rel_signal_host", {"fsize", std::to_string(kFileSizeLimit), "1"});
    EXPECT_EQ(child.exitCode, 0) << "ended by signal " << child.exitCode - 128 << "\n" << child.err;
    EXPECT_EQ(child.out, "lived\n");
    EXPECT_EQ(ReadWholeFile(storeDir + "/machine.reg"), before);
    std::vector<std::string> namesAfter;
    for (const auto& entry : fs::directory_iterator(storeDir)) namesAfter.push_back(entry.path().filename());
    std::sort(namesBefore.begin(), namesBefore.end());
    std::sort(namesAfter.begin(), namesAfter.end());
    EXPECT_EQ(namesAfter, namesBefore);
}

}  // namespace
