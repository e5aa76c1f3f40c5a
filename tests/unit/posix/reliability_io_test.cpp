// System call failures injected into the Linux backend's file and store
// writes, one call at a time: fail the Nth open (write, fsync, rename, mkdir),
// alone or with every later one, for N = 1, 2, ... until the
// operation no longer meets the failure. Each N must end on the documented
// path: nothing crashes or leaks, the store file always parses, the event
// log file is whole and the trace record is set up or off as it says.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/trace_failure_internal.h"
#include "failure_loop.h"
#include "classlib/object_internal.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/syscalls.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "saved_dconfig.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "tests/unit/reliability_log_file.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

FailurePlan g_plan;

bool ThisCallFails() { return g_plan.NextCallFails(); }

// Each failing call sets the error its real counterpart meets most often.
int FailingOpen(const char* path, int flags, mode_t mode) {
    if (!ThisCallFails()) return open(path, flags, mode);
    errno = EMFILE;
    return -1;
}
ssize_t FailingWrite(int fd, const void* bytes, size_t count) {
    if (!ThisCallFails()) return write(fd, bytes, count);
    errno = ENOSPC;
    return -1;
}
int FailingFsync(int fd) {
    if (!ThisCallFails()) return fsync(fd);
    errno = EIO;
    return -1;
}
int FailingRename(const char* from, const char* to) {
    if (!ThisCallFails()) return std::rename(from, to);
    errno = ENOSPC;
    return -1;
}
int FailingMkdir(const char* path, mode_t mode) {
    if (!ThisCallFails()) return mkdir(path, mode);
    errno = ENOSPC;
    return -1;
}

// One system call of the backend's table, through its replacement above.
class FailingSystemCall final : public FailingCalls {
public:
    // Which operations are known to make the call: each write-back of a
    // setting, and the event log's first event (it creates the directory).
    struct Uses {
        bool storeWrite;
        bool eventLog;
    };
    template <typename Function>
    FailingSystemCall(const char* name, Function* replacement, Uses uses)
        : name_(name), replacement_(reinterpret_cast<qdsyscall::Pointer>(replacement)), uses_(uses) {}
    const Uses& MadeBy() const { return uses_; }
    const char* Name() const override { return name_; }
    void Arm(const FailurePlan& plan) override {
        g_plan = plan;
        qdsyscall::SetSystemCall(name_, replacement_);
    }
    bool Disarm() override {
        qdsyscall::SetSystemCall(name_, nullptr);
        return g_plan.met;
    }

private:
    const char* name_;
    qdsyscall::Pointer replacement_;
    Uses uses_;
};
FailingSystemCall g_failingCalls[] = {
    {"open", &FailingOpen, {true, true}},
    {"write", &FailingWrite, {true, true}},
    {"fsync", &FailingFsync, {true, false}},
    {"rename", &FailingRename, {true, false}},
    {"mkdir", &FailingMkdir, {false, true}},
};

class ReliabilityIo : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
protected:
    void SetUp() override {
        ResetToNotLoaded();
        ResetTraceFailureInteractiveCache(ServiceProcessQuery);  // every set-up failure reaches the event log
        // Installation data inside the sandbox: a log directory that cannot be
        // read is derived there, never in the system's log directory.
        RegistrySandbox::Set(4, kClientInstallKey, "InstallData", InstallData());
    }
    void TearDown() override { ResetTraceFailureInteractiveCache(nullptr); }

    FailingSystemCall& Call() const { return g_failingCalls[std::get<0>(GetParam())]; }
    bool EveryLater() const { return std::get<1>(GetParam()); }

    std::string InstallData() const { return sandbox_.scratch().file("data"); }
    std::string DerivedLogDir() const { return InstallData() + "/logs"; }

    // Back to where the first run started: the log directory configured but
    // not made yet (the first event creates it), no log file in either place
    // the log may go.
    void ResetEventLog() {
        RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory", sandbox_.logDir());
        fs::remove_all(sandbox_.logDir());
        fs::remove(LogFileIn(DerivedLogDir()));
    }

    // The lines of the event log wherever it went; each file must be whole.
    std::vector<std::string> WholeEventLogs() const {
        return WholeEventLogLines({LogFileIn(sandbox_.logDir()), LogFileIn(DerivedLogDir())});
    }

    // The store parses and holds no temporary file of a write that failed.
    void ExpectWholeStore() {
        const std::string dir = std::getenv("QD_REGISTRY_DIR");
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "machine.reg" || name == "user.reg" || name == "machine.reg.lock" ||
                        name == "user.reg.lock")
                << "left in the store directory: " << name;
        }
        const std::string file = dir + "/machine.reg";
        if (fs::exists(file)) {
            EXPECT_TRUE(qdreg::RegistryDocument::Parse(ReadWholeFile(file)).has_value()) << ReadWholeFile(file);
        }
    }

    RegistrySandbox sandbox_;
    SavedDConfig saved_;
};

std::string ParamName(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
    return std::string(g_failingCalls[std::get<0>(info.param)].Name()) +
           (std::get<1>(info.param) ? "_fromThenOn" : "_once");
}

struct LoadCase {
    const char* what;
    bool traceDirectoryConfigured;  // else derived from the installation data
    const char* level;              // null: missing
    int writeBacks;                 // missing values the load writes back
};

TEST_P(ReliabilityIo, SettingsLoadEndsSetUpOrOffWithAWholeStore) {
    const LoadCase cases[] = {
        {"six defaults written back, directory derived", false, nullptr, 6},
        {"four defaults written back, trace file opened", true, "verbose", 4},
    };
    const std::string traceDir = sandbox_.scratch().file("trace") + "/";
    const std::string derivedTraceDir = InstallData() + "/logs/";
    fs::create_directories(traceDir);
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::pair<const char*, std::vector<std::string>>> allowed = {
            {"Trace with OutputDebugString", {"no"}},
            {"Trace Level", c.level ? std::vector<std::string>{c.level, "none"} : std::vector<std::string>{"none"}},
            {"Trace Modules", {"all"}},
            {"Trace Append", {"yes"}},
            {"Trace Directory", c.traceDirectoryConfigured ? std::vector<std::string>{traceDir, derivedTraceDir}
                                                           : std::vector<std::string>{derivedTraceDir}},
            {"Trace Buffer Length", {"32"}},
        };
        int descriptors = 0;
        int runs = ForEveryFailurePoint(
            Call(), EveryLater(),
            [&] {
                for (const auto& setting : allowed) RegistrySandbox::Remove(4, kSettingsKey, setting.first);
                if (c.level) RegistrySandbox::SetSetting("Trace Level", c.level);
                if (c.traceDirectoryConfigured) RegistrySandbox::SetSetting("Trace Directory", traceDir);
                ResetEventLog();
                ResetToNotLoaded();
                descriptors = OpenDescriptorCount();
            },
            [] { LoadTraceConfig(); },
            [&](bool met) {
                const int32_t state = DConfig.state;
                const uint32_t level = DConfig.level;
                const std::string traceFile = DConfig.traceFile;
                ResetToNotLoaded();  // closes a file the load left open
                EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a descriptor outlived the load";
                ExpectWholeStore();
                for (const auto& setting : allowed) {
                    std::optional<std::string> value = RegistrySandbox::GetSetting(setting.first);
                    if (!value) {
                        EXPECT_TRUE(met) << setting.first << " missing after a load without failures";
                        continue;
                    }
                    EXPECT_NE(std::find(setting.second.begin(), setting.second.end(), *value),
                              setting.second.end())
                        << setting.first << " = " << *value;
                }
                const std::vector<std::string> reports = WholeEventLogs();
                ASSERT_TRUE(state == ZURUREDU_STATE_SET_UP || state == ZURUREDU_STATE_OFF) << state;
                if (!met) {
                    EXPECT_EQ(state, ZURUREDU_STATE_SET_UP);
                    EXPECT_TRUE(reports.empty()) << reports[0];
                }
                if (state == ZURUREDU_STATE_OFF) {
                    EXPECT_EQ(traceFile, "");
                    EXPECT_EQ(level, 0u);
                } else if (level == 0) {
                    EXPECT_TRUE(traceFile == traceDir || traceFile == derivedTraceDir) << traceFile;
                } else {
                    ASSERT_EQ(traceFile.compare(0, traceDir.size(), traceDir), 0) << traceFile;
                    EXPECT_EQ(traceFile.substr(traceFile.size() - 9), "_COMM.TRC") << traceFile;
                    std::vector<std::string> lines = TraceFileLines(ReadWholeFile(traceFile));
                    ASSERT_EQ(lines.size(), 1u);
                    EXPECT_NE(lines[0].find("Inited ZURUREDU DConfig level=99"), std::string::npos);
                }
                for (const auto& file : fs::directory_iterator(traceDir)) {
                    if (file.path().string() != traceFile) {
                        EXPECT_EQ(ReadWholeFile(file.path().string()), "") << "a failed load wrote " << file.path();
                    }
                    fs::remove(file.path());
                }
            });
        if (Call().MadeBy().storeWrite) {
            EXPECT_GT(runs, c.writeBacks) << "each write-back makes one open, write and rename";
        }
    }
}

TEST_P(ReliabilityIo, EventLogOpenWriteCloseFailsWholeOrNotAtAll) {
    int64_t objects = 0;
    int descriptors = 0;
    EventLogRoundTrip trip;
    const int runs = ForEveryFailurePoint(
        Call(), EveryLater(),
        [&] {
            ResetEventLog();
            objects = qd::internal::LiveObjectCount();
            descriptors = OpenDescriptorCount();
        },
        [&] { trip.Run(); },
        [&](bool met) {
            EXPECT_EQ(qd::internal::LiveObjectCount(), objects);
            EXPECT_EQ(OpenDescriptorCount(), descriptors);
            const std::vector<std::string> expected = trip.ExpectLinesOfSuccessfulWrites(WholeEventLogs());
            if (!met) {
                ASSERT_EQ(expected.size(), 2u);
                EXPECT_EQ(ReadWholeFile(LogFileIn(sandbox_.logDir())), kEventLogHeader + expected[0] + expected[1]);
            }
        });
    if (Call().MadeBy().eventLog) {
        EXPECT_GT(runs, 1) << "the round trip never made the call";
    }
}

int g_writeErrno = 0;
ssize_t WriteFailingWithErrno(int, const void*, size_t) {
    errno = g_writeErrno;
    return -1;
}

// A store write that fails keeps the system's reason in its status, so that
// a full disk reads as one.
TEST(ReliabilityStoreWrite, TheStatusNamesWhyTheWriteFailed) {
    RegistrySandbox sandbox;
    const struct {
        int error;
        QDStatus status;
    } cases[] = {
        {ENOSPC, QD_E_DISK_FULL}, {EDQUOT, QD_E_DISK_FULL}, {EFBIG, QD_E_FILE_TOO_LARGE},
        {EROFS, QD_E_ACCESS_DENIED}, {EIO, QD_E_FAIL},
    };
    for (const auto& c : cases) {
        g_writeErrno = c.error;
        qdsyscall::SetSystemCall("write", reinterpret_cast<qdsyscall::Pointer>(&WriteFailingWithErrno));
        QDStatus status = QDRegistrySetValue(QD_ROOT_MACHINE, u"Software\\Test", u"Name", QD_REG_STRING, u"v", 4);
        qdsyscall::SetSystemCall("write", nullptr);
        EXPECT_EQ(status, c.status) << std::strerror(c.error);
        EXPECT_FALSE(RegistrySandbox::Get(4, "Software\\Test", "Name"));
    }
}

INSTANTIATE_TEST_SUITE_P(FailOnceOrFromThenOn, ReliabilityIo,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(g_failingCalls)),
                                            ::testing::Bool()),
                         ParamName);

}  // namespace
