// What a recovery finds planted at a buffer file's or a trace file's name
// (Linux): anything but a regular file of one link, or a file that is not
// its user's, is left as it is and nothing is written. The buffer file is a
// real one, of a host killed after tracing; each case plants something in
// its place or beside it, and recovers in a child process (as another user
// where the case says), so that a recovery that blocks or crashes fails the
// case alone.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "registry_sandbox.h"
#include "survival/buffer_recovery.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {
constexpr int kLines = 4;
constexpr unsigned kRecoveryAlarmSeconds = 20;  // a recovery that blocks dies of SIGALRM
constexpr int kChildCouldNotBecomeTheUser = 200;

struct User {
    uid_t uid;
    gid_t gid;
};

User Nobody() {
    const passwd* entry = getpwnam("nobody");
    return entry ? User{entry->pw_uid, entry->pw_gid} : User{65534, 65534};
}

// A user with no files of its own here.
uid_t Stranger() { return Nobody().uid - 1; }

// What is at `path`: its kind, owner and mode, and a file's bytes or a link's target.
std::string Describe(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return "nothing";
    std::string what = S_ISREG(info.st_mode)    ? "file of " + std::to_string(info.st_size) + " bytes"
                       : S_ISLNK(info.st_mode)  ? "link to " + fs::read_symlink(path).string()
                       : S_ISFIFO(info.st_mode) ? "fifo"
                       : S_ISDIR(info.st_mode)  ? "directory"
                                                : "other";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    what += " of user " + std::to_string(info.st_uid) + " mode " + mode;
    if (S_ISREG(info.st_mode)) what += ": " + ReadWholeFile(path);
    return what;
}

// The files a case plants or changes, and the directory they are in.
struct Planted {
    std::string directory, trace, buffer, stash;
};

enum class Recoverer { kThisUser, kNobody };

struct PlantCase {
    const char* name;
    void (*plant)(const Planted& at);
    bool needsRoot;  // it makes files of other users
    Recoverer recoverer;
    RecoveryResult result;  // kRecovered: the lines reach the trace file; else everything stays as it is
};

void Check(bool done, const char* what) { ASSERT_TRUE(done) << what << ": " << std::strerror(errno); }

const std::vector<PlantCase> kPlantCases = {
    {"AsItWasLeft", [](const Planted&) {}, false, Recoverer::kThisUser, RecoveryResult::kRecovered},
    {"FifoAtTheBufferName",
     [](const Planted& at) {
         Check(unlink(at.buffer.c_str()) == 0 && mkfifo(at.buffer.c_str(), 0644) == 0, "mkfifo");
     },
     false, Recoverer::kThisUser, RecoveryResult::kNotOpened},
    {"DirectoryAtTheBufferName",
     [](const Planted& at) { Check(unlink(at.buffer.c_str()) == 0 && mkdir(at.buffer.c_str(), 0755) == 0, "mkdir"); },
     false, Recoverer::kThisUser, RecoveryResult::kNotOpened},
    {"LinkToTheBufferFile",
     [](const Planted& at) {
         Check(rename(at.buffer.c_str(), at.stash.c_str()) == 0 && symlink(at.stash.c_str(), at.buffer.c_str()) == 0,
               "symlink");
     },
     false, Recoverer::kThisUser, RecoveryResult::kNotOpened},
    {"BufferFileWithASecondLink",
     [](const Planted& at) { Check(link(at.buffer.c_str(), at.stash.c_str()) == 0, "link"); }, false,
     Recoverer::kThisUser, RecoveryResult::kNotOpened},
    {"LinkAtTheTraceName",
     [](const Planted& at) {
         Check(rename(at.trace.c_str(), at.stash.c_str()) == 0 && symlink(at.stash.c_str(), at.trace.c_str()) == 0,
               "symlink");
     },
     false, Recoverer::kThisUser, RecoveryResult::kNoTraceFile},
    {"TraceFileWithASecondLink",
     [](const Planted& at) { Check(link(at.trace.c_str(), at.stash.c_str()) == 0, "link"); }, false,
     Recoverer::kThisUser, RecoveryResult::kNoTraceFile},
    {"FifoAtTheTraceName",
     [](const Planted& at) { Check(unlink(at.trace.c_str()) == 0 && mkfifo(at.trace.c_str(), 0644) == 0, "mkfifo"); },
     false, Recoverer::kThisUser, RecoveryResult::kNoTraceFile},
    // Its own trace file, another user's buffer file.
    {"AnotherUsersBufferFile",
     [](const Planted& at) { Check(chown(at.trace.c_str(), Nobody().uid, Nobody().gid) == 0, "chown"); }, true,
     Recoverer::kNobody, RecoveryResult::kNotOpened},
    {"AnotherUsersBufferFileWritableByAll",
     [](const Planted& at) {
         Check(chown(at.trace.c_str(), Nobody().uid, Nobody().gid) == 0 &&
                   chown(at.buffer.c_str(), Stranger(), Nobody().gid) == 0 && chmod(at.buffer.c_str(), 0666) == 0,
               "chown");
     },
     true, Recoverer::kNobody, RecoveryResult::kNotOpened},
    // A buffer file planted by another user beside a trace file of root's.
    {"BufferFileOfAnotherUserThanItsTraceFile",
     [](const Planted& at) { Check(chown(at.buffer.c_str(), Nobody().uid, Nobody().gid) == 0, "chown"); }, true,
     Recoverer::kThisUser, RecoveryResult::kNotOpened},
    // Both of another user: root recovers them, and so does their user in a
    // directory it may write, so that it can remove the buffer file.
    {"BothFilesOfAnotherUserRecoveredByRoot",
     [](const Planted& at) {
         Check(chown(at.trace.c_str(), Nobody().uid, Nobody().gid) == 0 &&
                   chown(at.buffer.c_str(), Nobody().uid, Nobody().gid) == 0,
               "chown");
     },
     true, Recoverer::kThisUser, RecoveryResult::kRecovered},
    {"OwnFilesRecoveredByTheirUser",
     [](const Planted& at) {
         Check(chown(at.trace.c_str(), Nobody().uid, Nobody().gid) == 0 &&
                   chown(at.buffer.c_str(), Nobody().uid, Nobody().gid) == 0 && chmod(at.directory.c_str(), 0777) == 0,
               "chown");
     },
     true, Recoverer::kNobody, RecoveryResult::kRecovered},
};

// The trace file and buffer file of a host killed after tracing kLines lines.
class SurvivalKilledHost : public ::testing::Test {
protected:
    void SetUp() override {
        RegistrySandbox::SetSetting("Trace Level", "verbose");
        RegistrySandbox::SetSetting("Trace Directory", sandbox_.scratch().path() + "/");
        ChildResult host = RunChild("survival_fork_host", {"die", std::to_string(kLines)});
        ASSERT_EQ(host.exitCode, 128 + SIGKILL) << host.err << host.out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(host.out, m, std::regex(R"(die pid=(\d+) traceFile=(\S+))"))) << host.out;
        pid_ = m[1].str();
        at_ = {sandbox_.scratch().path(), m[2].str(), m[2].str() + ".buffer", sandbox_.scratch().file("stash.bin")};
        ASSERT_EQ(fs::file_size(at_.trace), 0u) << "the killed host's lines are only in its buffer file";
        ASSERT_TRUE(fs::is_regular_file(at_.buffer));
    }

    // The files a case may touch, described.
    std::map<std::string, std::string> Snapshot() const {
        return {{"directory", Describe(at_.directory)},
                {"trace", Describe(at_.trace)},
                {"buffer", Describe(at_.buffer)},
                {"stash", Describe(at_.stash)}};
    }

    // The recovery of the buffer file's name in a child process, as `who`.
    RecoveryResult RecoverAs(Recoverer who) const {
        const std::string name = fs::path(at_.buffer).filename().string();
        const pid_t child = fork();
        if (child == 0) {
            alarm(kRecoveryAlarmSeconds);
            if (who == Recoverer::kNobody &&
                (setgroups(0, nullptr) != 0 || setgid(Nobody().gid) != 0 || setuid(Nobody().uid) != 0)) {
                _exit(kChildCouldNotBecomeTheUser);
            }
            _exit(static_cast<int>(RecoverBufferFile(at_.directory.c_str(), name.c_str()).result));
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the recovery died of signal " << WTERMSIG(status);
        EXPECT_NE(WEXITSTATUS(status), kChildCouldNotBecomeTheUser);
        return static_cast<RecoveryResult>(WEXITSTATUS(status));
    }

    // The messages of the trace file's lines, each whole and under the killed host's id.
    std::vector<std::string> TraceMessages() const {
        std::vector<std::string> messages;
        for (const std::string& line : TraceFileLines(ReadWholeFile(at_.trace))) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(line, m, kTraceLineHeader)) << line;
            if (m.empty()) continue;
            EXPECT_EQ(std::stoul(m[1].str()), std::stoul(pid_)) << line;
            messages.push_back(m[4].str());
        }
        return messages;
    }

    std::vector<std::string> ExpectedMessages() const {
        std::vector<std::string> lines = {
            "------ survival_fork_host Inited ZURUREDU DConfig level=99  buflen=32  filename=" + at_.trace + " ------"};
        for (int i = 0; i < kLines; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }

    RegistrySandbox sandbox_;
    Planted at_;
    std::string pid_;
};

class SurvivalPlanted : public SurvivalKilledHost, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(SurvivalPlanted, IsLeftAloneOrRecoveredOnce) {
    const PlantCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
    c.plant(at_);
    if (HasFatalFailure()) return;
    const std::map<std::string, std::string> before = Snapshot();

    EXPECT_EQ(RecoverAs(c.recoverer), c.result);
    if (c.result == RecoveryResult::kRecovered) {
        EXPECT_EQ(TraceMessages(), ExpectedMessages());
        EXPECT_FALSE(fs::exists(fs::symlink_status(at_.buffer)));
        return;
    }
    const std::map<std::string, std::string> after = Snapshot();
    for (const auto& [name, described] : before) {
        EXPECT_TRUE(after.at(name) == described) << "the " << name << " changed: " << described.substr(0, 80)
                                                  << " became " << after.at(name).substr(0, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, SurvivalPlanted, ::testing::ValuesIn(kPlantCases),
                         [](const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; });

// Its user may write the files but not the directory: the pieces go to the
// trace file, the buffer file cannot be removed. A recovery that says so
// leaves it to a later one, which appends nothing twice.
TEST_F(SurvivalKilledHost, RecoveryThatCannotRemoveTheBufferFileSaysSoAndALaterOneAppendsNothingTwice) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
    ASSERT_EQ(chown(at_.trace.c_str(), Nobody().uid, Nobody().gid), 0);
    ASSERT_EQ(chown(at_.buffer.c_str(), Nobody().uid, Nobody().gid), 0);
    const RecoveryResult first = RecoverAs(Recoverer::kNobody);
    EXPECT_TRUE(fs::exists(at_.buffer)) << "removed from a directory its user cannot write";
    EXPECT_NE(first, RecoveryResult::kRecovered) << "kRecovered says that the buffer file was removed";
    EXPECT_EQ(TraceMessages(), ExpectedMessages());

    EXPECT_EQ(RecoverAs(Recoverer::kThisUser), RecoveryResult::kRecovered);
    EXPECT_EQ(TraceMessages(), ExpectedMessages());
    EXPECT_FALSE(fs::exists(at_.buffer));
}

}  // namespace
