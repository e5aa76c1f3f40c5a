/*
 * Starts a test program as a child process, keeps its exit status, and probes whether a file is
 * locked. Running and Wait can each reap the child and then set ended_ and status_, so whichever
 * sees the end first does the only reaping and later calls answer from status_. The destructor
 * kills a child that still runs and then waits for it, so no zombie stays behind.
 */
#include "survival_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "test_env.h"

extern char** environ;

namespace {
// A normal exit keeps its own code; a death by signal becomes 128 plus the signal, so SIGKILL (9)
// reads as 137.
int StatusOf(int wait) { return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait); }
}  // namespace

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> store{TestBinDir() + program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of store, so store must not change until posix_spawn has
    // returned.
    for (std::string& arg : store) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    started_ = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    process_ = pid;
}

HostProcess::~HostProcess() {
    if (!started_) return;
    if (Running()) Kill();
    Wait();
}

bool HostProcess::Running() {
    if (!started_ || ended_) return false;
    int wait = 0;
    // With WNOHANG a result of 0 means the child is still alive; its own pid means it has just
    // been reaped.
    if (waitpid(static_cast<pid_t>(process_), &wait, WNOHANG) != static_cast<pid_t>(process_)) return true;
    ended_ = true;
    status_ = StatusOf(wait);
    return false;
}

void HostProcess::Kill() {
    // A reaped pid may be given to another process, so an ended child must not be signalled.
    if (started_ && !ended_) kill(static_cast<pid_t>(process_), SIGKILL);
}

int HostProcess::Wait() {
    if (!started_ || ended_) return status_;
    int wait = 0;
    while (waitpid(static_cast<pid_t>(process_), &wait, 0) < 0) {
    }
    ended_ = true;
    status_ = StatusOf(wait);
    return status_;
}

bool FileIsHeld(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock belongs to the open file, not the process, so a lock this process took through
    // another open also counts as held.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);  // lets go of the probe's own lock
    return held;
}

std::string ReadHeldFile(const std::string& path) { return ReadWholeFile(path); }
