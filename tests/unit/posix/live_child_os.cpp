// Live children on Linux: posix_spawn with three pipes; the parent's ends
// are close-on-exec, so no other child holds them.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"
#include "tests/unit/live_child.h"

// Starts a child program with its standard streams on three pipes, then talks to it, signals it
// and collects its exit status. Start hands back the pid and the parent's pipe ends, which the
// caller passes to the other functions and gives to Close when done. Wait reaps the child, so its
// pid must not be signalled afterwards: the system may reuse the number.
extern char** environ;

namespace live_child_os {

void Close(intptr_t pipe) {
    if (pipe >= 0) close(static_cast<int>(pipe));
}

Process Start(const std::string& program, const std::vector<std::string>& args) {
    Process child;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // The chain stops at the first pipe2 that fails, so pipes not reached still hold -1, which
    // Close skips.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) Close(fd);
        return child;
    }
    const std::string path = TestBinDir() + program;
    std::vector<std::string> store{path};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of store, so store must not change until posix_spawn returns.
    for (std::string& arg : store) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves close-on-exec off on the copy, so descriptors 0, 1 and 2 survive the exec while
    // the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept out[1] or err[1], Read would never see end of file after the child exits.
    for (int fd : {in[0], out[1], err[1]}) close(fd);
    if (spawned != 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return child;
    }
    child.process = pid;
    child.input = in[1];
    child.output = out[0];
    child.error = err[0];
    return child;
}

size_t Read(intptr_t pipe, char* bytes, size_t count) {
    ssize_t got;
    while ((got = read(static_cast<int>(pipe), bytes, count)) < 0 && errno == EINTR) {
    }
    // End of file and a read error both come back as 0.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// A child that is gone makes the write fail with EPIPE; the SIGPIPE that
// comes with it is held back and taken, so that the test goes on.
bool Write(intptr_t pipe, const std::string& bytes) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(static_cast<int>(pipe), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    if (done < bytes.size()) {
        // The zero timeout takes a pending SIGPIPE or returns at once. This must come before the
        // old mask is restored, which would deliver the signal.
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return done == bytes.size();
}

void Kill(intptr_t process) { kill(static_cast<pid_t>(process), SIGKILL); }

bool Interrupt(intptr_t process) { return kill(static_cast<pid_t>(process), SIGINT) == 0; }

int Wait(intptr_t process) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(process), &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives 128 plus the signal's number, as in a shell: SIGKILL, 9,
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace live_child_os
