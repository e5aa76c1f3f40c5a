/*
 * Runs a program with posix_spawn, with its standard output and error on two pipes, and returns
 * what it wrote and how it ended. RunProgram builds the environment and arguments, spawns the
 * child, lets Drain read and close both pipes, and only then waits for the exit status. That order
 * matters: a child blocked on a full pipe would never exit.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

extern char** environ;

std::string TestBinDir() {
    char path[4096];
    // readlink adds no terminating null, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/') + 1);
}

namespace {
// Reads both pipes until they close, without letting either fill up; kills
// the child once `timeoutSeconds` (nonzero) have passed.
void Drain(int outFd, int errFd, pid_t child, int timeoutSeconds, ChildResult& result) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = 2;
    while (open > 0) {
        // -1 waits without limit: used when there is no timeout, and after the kill, when only the
        // pipes' closing is awaited.
        int wait = -1;
        if (timeoutSeconds > 0 && !result.timedOut) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Clamped at 0 because a negative wait would make poll block forever once the deadline
            // has passed.
            wait = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        const int ready = poll(fds, 2, wait);
        if (ready == 0) {
            kill(child, SIGKILL);
            result.timedOut = true;
            // Goes on reading, so output written before the kill is still collected.
            continue;
        }
        // An interrupted poll is simply tried again.
        if (ready < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can be drained alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}
}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    return RunProgram(TestBinDir() + program, args, options);
}

ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                       const ChildOptions& options) {
    ChildResult result;
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        bool overridden = false;
        for (const auto& kv : options.env) {
            // The '=' check keeps an override of PATH from also dropping PATHEXT.
            if (std::strncmp(*e, kv.first.c_str(), kv.first.size()) == 0 && (*e)[kv.first.size()] == '=') {
                overridden = true;
            }
        }
        if (!overridden) envStore.push_back(*e);
    }
    for (const auto& kv : options.env) envStore.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    // These pointers refer into envStore's strings, so envStore must not change until the spawn is
    // done.
    for (auto& s : envStore) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argStore{path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStore) argv.push_back(&s[0]);
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of spawned programs; the copies made by dup2 lack the
    // flag and survive as standard output and error.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.detached) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no controlling terminal
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its write ends, or the reads in Drain would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    Drain(outPipe[0], errPipe[0], pid, options.timeoutSeconds, result);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child ended by a signal reports 128 plus its number, so SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
