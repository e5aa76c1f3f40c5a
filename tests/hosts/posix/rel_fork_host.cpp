// Host for the fork tests.
//   rel_fork_host once: traces, forks one child that traces lines of its own,
//     then traces again; both print their process id and trace file.
//   rel_fork_host storm N: 8 threads make their first trace calls and keep
//     tracing while main forks N children, the first while a first call
//     holds the trace mutex; each child traces one line and exits. Prints
//     how many children ended normally and how many forks met the load.
// Every child arms an alarm first, so a deadlocked child dies of SIGALRM.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "zururedu.h"

namespace {
constexpr int kChildAlarmSeconds = 20;

void PrintIdentity(const char* who) {
    std::printf("%s pid=%d traceFile=%s\n", who, static_cast<int>(getpid()), DConfig.traceFile);
    std::fflush(stdout);
}

// Waits for `child`; true when it exited with status 0.
bool EndedNormally(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) std::printf("child %d killed by signal %d\n", child, WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Once() {
    for (int i = 0; i < 5; ++i) DebugMessage("PARENT", ZURUREDU_LEVEL_INFO, "parent before fork %d", i);
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        alarm(kChildAlarmSeconds);
        for (int i = 0; i < 3; ++i) DebugMessage("CHILD", ZURUREDU_LEVEL_INFO, "child line %d", i);
        PrintIdentity("child");
        std::exit(0);  // the unload flushes the child's own file
    }
    bool childOk = child > 0 && EndedNormally(child);
    DebugMessage("PARENT", ZURUREDU_LEVEL_INFO, "parent after fork");
    PrintIdentity("parent");
    std::printf("result childOk=%d\n", childOk ? 1 : 0);
    return 0;
}

std::atomic<bool> g_stop{false};

int Storm(int children) {
    std::vector<std::thread> tracers;
    for (int t = 0; t < 8; ++t) {
        tracers.emplace_back([t] {
            while (!g_stop.load()) {
                DebugMessage("TRACER", ZURUREDU_LEVEL_INFO, "tracer %d", t);
                std::this_thread::sleep_for(std::chrono::microseconds(100));  // a file of bounded size
            }
        });
    }
    std::fflush(stdout);
    // The first fork comes while a tracer's first call loads the settings
    // (the level no longer 123, the state still "not loaded": that call holds
    // the trace mutex).
    auto loading = [] {
        return __atomic_load_n(&DConfig.state, __ATOMIC_ACQUIRE) == ZURUREDU_STATE_NOT_LOADED &&
               __atomic_load_n(&DConfig.level, __ATOMIC_RELAXED) != 123;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!loading() && __atomic_load_n(&DConfig.state, __ATOMIC_ACQUIRE) == ZURUREDU_STATE_NOT_LOADED &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    int ok = 0, whileLoading = 0;
    for (int i = 0; i < children; ++i) {
        if (loading()) ++whileLoading;
        pid_t child = fork();
        if (child == 0) {
            alarm(kChildAlarmSeconds);
            DebugMessage("CHILD", ZURUREDU_LEVEL_INFO, "child %d", i);
            std::exit(0);
        }
        if (child > 0 && EndedNormally(child)) ++ok;
    }
    g_stop.store(true);
    for (std::thread& t : tracers) t.join();
    PrintIdentity("parent");
    std::printf("result childrenOk=%d of %d forksWhileLoading=%d\n", ok, children, whileLoading);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    alarm(120);
    if (argc > 2 && std::strcmp(argv[1], "storm") == 0) return Storm(std::atoi(argv[2]));
    return Once();
}
