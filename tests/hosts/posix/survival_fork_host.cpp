// Host for the survival tests of deaths, forks and executions. Each process
// prints lines "<who> name=value ...". Modes:
//   die N        traces N lines, then kills itself: they are only in its
//                buffer file.
//   family fork|exec exit|killed
//                this process, a subreaper that traces nothing at first,
//                starts a parent that traces and then starts a child: a fork
//                that traces lines of its own, or this program executed
//                ("executed"). While the child lives the parent checks that
//                its buffer file and trace file are as it left them. Then
//                the parent exits normally, or is killed from here while the
//                child lives; then this process checks that nobody holds the
//                parent's buffer file, and traces, so that its set-up
//                recovers it.
//   exec-self    traces lines, then becomes this program "after-exec FILE"
//                without a fork: the new image finds the old image's buffer
//                file let go and its own set-up recovers it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zururedu.h"

namespace {
constexpr unsigned kAlarmSeconds = 60;  // a process the test forgot dies of SIGALRM

std::string ThisProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string BufferOf(const std::string& traceFile) { return traceFile + ".buffer"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

long long SizeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// 1 when a process holds the file (its exclusive flock cannot be had), 0
// when nobody does, -1 when it cannot be opened.
int Held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    const int held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 1 : 0;
    close(fd);  // lets go of a hold it got
    return held;
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The trace and buffer files among this process's descriptors, but `own`,
// as "fd:target" joined by commas.
std::string InheritedFiles(const std::vector<std::string>& own) {
    std::string found;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return "unreadable";
    while (const dirent* entry = readdir(fds)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string file(target, static_cast<size_t>(n));
        bool mine = false;
        for (const std::string& name : own) mine = mine || file == name;
        if (mine || !(EndsWith(file, ".buffer") || EndsWith(file, "_COMM.TRC"))) continue;
        found += (found.empty() ? "" : ",") + std::string(entry->d_name) + ":" + file;
    }
    closedir(fds);
    return found;
}

// Waits until every writer of the pipe `go` has closed it.
void WaitForEnd(int go) {
    char byte;
    for (ssize_t n; (n = read(go, &byte, 1)) != 0;) {
        if (n < 0 && errno != EINTR) break;
    }
}

void SignalReady(int ready) {
    while (write(ready, "R", 1) < 0 && errno == EINTR) {
    }
    close(ready);
}

// The status of `child` once it ended: "exit N" or "signal N".
std::string EndOf(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return (WIFEXITED(status) ? "exit" + std::to_string(WEXITSTATUS(status))
                              : "signal" + std::to_string(WTERMSIG(status)));
}

int Die(int lines) {
    for (int i = 0; i < lines; ++i) DebugMessage("DIE", ZURUREDU_LEVEL_INFO, "line %d", i);
    std::printf("die pid=%d traceFile=%s\n", static_cast<int>(getpid()), DConfig.traceFile);
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
    return 1;
}

[[noreturn]] void ForkedChild(int ready, int go) {
    alarm(kAlarmSeconds);
    for (int i = 0; i < 3; ++i) DebugMessage("CHILD", ZURUREDU_LEVEL_INFO, "child line %d", i);
    const std::string traceFile = DConfig.traceFile;
    std::printf("child pid=%d traceFile=%s ownBufferHeld=%d inherited=%s\n", static_cast<int>(getpid()),
                traceFile.c_str(), Held(BufferOf(traceFile)),
                InheritedFiles({traceFile, BufferOf(traceFile)}).c_str());
    std::fflush(stdout);
    SignalReady(ready);
    WaitForEnd(go);
    std::exit(0);  // the unload writes the child's own file
}

int Executed(int ready, int go) {
    alarm(kAlarmSeconds);
    std::printf("executed pid=%d inherited=%s\n", static_cast<int>(getpid()), InheritedFiles({}).c_str());
    std::fflush(stdout);
    SignalReady(ready);
    WaitForEnd(go);
    return 0;
}

// Traces, starts the child, and reports once the child is ready.
[[noreturn]] void Parent(bool execute, int toTop, int go) {
    alarm(kAlarmSeconds);
    for (int i = 0; i < 5; ++i) DebugMessage("PARENT", ZURUREDU_LEVEL_INFO, "parent line %d", i);
    const std::string traceFile = DConfig.traceFile;
    const std::string before = ReadFile(BufferOf(traceFile));
    int ready[2];
    if (pipe(ready) != 0) std::exit(2);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        if (!execute) ForkedChild(ready[1], go);
        const std::string program = ThisProgram(), readyFd = std::to_string(ready[1]), goFd = std::to_string(go);
        execl(program.c_str(), program.c_str(), "executed", readyFd.c_str(), goFd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const bool same = !before.empty() && ReadFile(BufferOf(traceFile)) == before;
    std::printf("parent pid=%d traceFile=%s bufferSame=%d traceSize=%lld\n", static_cast<int>(getpid()),
                traceFile.c_str(), same ? 1 : 0, SizeOf(traceFile));
    std::fflush(stdout);
    dprintf(toTop, "%s\n", traceFile.c_str());
    close(toTop);
    WaitForEnd(go);
    DebugMessage("PARENT", ZURUREDU_LEVEL_INFO, "parent after the child");
    std::printf("parent child=%s\n", EndOf(child).c_str());
    std::exit(0);
}

std::string ReadLine(int fd) {
    std::string line;
    char byte;
    for (ssize_t n; (n = read(fd, &byte, 1)) != 0 && byte != '\n';) {
        if (n > 0) line += byte;
        if (n < 0 && errno != EINTR) break;
    }
    return line;
}

int Family(bool execute, bool killParent) {
    alarm(kAlarmSeconds);
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // a killed parent's child comes here
    int fromParent[2], go[2];
    if (pipe2(fromParent, O_CLOEXEC) != 0 || pipe(go) != 0) return 2;
    std::fflush(stdout);
    const pid_t parent = fork();
    if (parent == 0) {
        close(fromParent[0]);
        close(go[1]);
        Parent(execute, fromParent[1], go[0]);
    }
    close(fromParent[1]);
    close(go[0]);
    const std::string parentBuffer = BufferOf(ReadLine(fromParent[0]));
    std::string parentEnd;
    if (killParent) {
        kill(parent, SIGKILL);
        parentEnd = EndOf(parent);
        std::printf("recoverer parentBufferHeld=%d", Held(parentBuffer));
        DebugMessage("RECOVERER", ZURUREDU_LEVEL_INFO, "after the parent's death");
        std::printf(" parentBufferLeft=%d\n", access(parentBuffer.c_str(), F_OK) == 0 ? 1 : 0);
        std::fflush(stdout);
    }
    close(go[1]);
    if (!killParent) parentEnd = EndOf(parent);
    std::string orphans;
    int status = 0;
    for (pid_t orphan; (orphan = wait(&status)) > 0 || errno == EINTR;) {
        if (orphan > 0) orphans += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "ok" : "failed";
    }
    std::printf("top parent=%s orphans=%s\n", parentEnd.c_str(), orphans.c_str());
    return 0;
}

int ExecSelf() {
    for (int i = 0; i < 3; ++i) DebugMessage("EXEC", ZURUREDU_LEVEL_INFO, "before exec %d", i);
    std::printf("before pid=%d traceFile=%s\n", static_cast<int>(getpid()), DConfig.traceFile);
    std::fflush(stdout);
    const std::string program = ThisProgram();
    execl(program.c_str(), program.c_str(), "after-exec", DConfig.traceFile, static_cast<char*>(nullptr));
    return 127;
}

int AfterExec(const std::string& oldTraceFile) {
    const std::string inherited = InheritedFiles({});
    const int held = Held(BufferOf(oldTraceFile));
    // Trace files are named by the millisecond of their set-up: this one's
    // comes after the old image's.
    const timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
    DebugMessage("EXEC", ZURUREDU_LEVEL_INFO, "after exec");
    std::printf("after pid=%d traceFile=%s inherited=%s oldBufferHeld=%d oldBufferLeft=%d\n",
                static_cast<int>(getpid()), DConfig.traceFile, inherited.c_str(), held,
                access(BufferOf(oldTraceFile).c_str(), F_OK) == 0 ? 1 : 0);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    alarm(kAlarmSeconds);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "die" && argc > 2) return Die(std::atoi(argv[2]));
    if (mode == "family" && argc > 3) {
        return Family(std::strcmp(argv[2], "exec") == 0, std::strcmp(argv[3], "killed") == 0);
    }
    if (mode == "executed" && argc > 3) return Executed(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "exec-self") return ExecSelf();
    if (mode == "after-exec" && argc > 2) return AfterExec(argv[2]);
    std::fprintf(stderr, "usage: survival_fork_host die N | family fork|exec exit|killed | exec-self\n");
    return 2;
}
