// How long a process takes to exit when it returns from main while 8 threads
// trace into a trace file, against the same process whose threads format the
// line without tracing. Run under Wine by scripts/bench_windows_exit.sh, which
// writes the settings (a trace file in a scratch directory).
//   zururedu_exit_time [runs]           runs each kind `runs` times (10), prints the medians
//   zururedu_exit_time child KIND EVENT one run: KIND "trace" or "idle"; EVENT is signalled
//                                       just before main returns
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../workload.h"
#include "zururedu.h"

namespace {
constexpr int kThreads = 8;
constexpr DWORD kTracingMilliseconds = 50;   // how long the threads run before main returns
constexpr DWORD kChildLimitMilliseconds = 10000;  // longer than this to exit counts as hung
constexpr double kExitMarginMilliseconds = 50.0;
constexpr int kDefaultRuns = 10;
constexpr int kTracingDidNotComeUp = 2;

const char* const kKinds[] = {"idle", "trace"};  // the reference first

LONG volatile g_started = 0;    // threads that have written their first line
int volatile g_formattedLength;  // keeps the idle threads' formatting

DWORD WINAPI TraceForever(void*) {
    for (long line = 0;; ++line) {
        DebugMessage(kModule, kLevel, kFormat, kByteCount, kPeer);
        if (line == 0) InterlockedIncrement(&g_started);
    }
}

// The same line formatted into the thread's own buffer and not traced.
DWORD WINAPI FormatForever(void*) {
    char line[400];
    for (long n = 0;; ++n) {
        g_formattedLength = std::snprintf(line, sizeof line, kFormat, kByteCount, kPeer);
        if (n == 0) InterlockedIncrement(&g_started);
    }
}

// One run: start the threads, let them run, signal `eventName` and return from main.
int RunChild(const char* kind, const char* eventName) {
    HANDLE returning = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    if (!returning) return EXIT_FAILURE;
    const bool trace = std::strcmp(kind, "trace") == 0;
    for (int t = 0; t < kThreads; ++t) {
        HANDLE thread = CreateThread(nullptr, 0, trace ? TraceForever : FormatForever, nullptr, 0, nullptr);
        if (!thread) return EXIT_FAILURE;
        CloseHandle(thread);
    }
    while (InterlockedCompareExchange(&g_started, 0, 0) < kThreads) Sleep(1);
    Sleep(kTracingMilliseconds);
    if (trace && (DConfig.state != ZURUREDU_STATE_SET_UP || DConfig.traceFile[0] == 0)) {
        return kTracingDidNotComeUp;
    }
    SetEvent(returning);
    return 0;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// How one run ended; `ms` is the time from the child's signal to its process
// handle being signalled, for an exit within the limit.
struct Outcome {
    enum { kExited, kHung, kFailed } kind;  // kFailed: not started, or ended before main returned
    double ms;
};

Outcome TimeOneExit(const char* kind, int run) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string eventName =
        "zururedu-exit-time-" + std::to_string(GetCurrentProcessId()) + "-" + kind + "-" + std::to_string(run);
    HANDLE returning = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    std::string commandLine = std::string("\"") + self + "\" child " + kind + " " + eventName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!returning || !CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &child)) {
        std::printf("%s run %d: could not start the child (error %lu)\n", kind, run, GetLastError());
        return {Outcome::kFailed, 0};
    }
    HANDLE both[] = {returning, child.hProcess};
    Outcome outcome{Outcome::kFailed, 0};
    const DWORD first = WaitForMultipleObjects(2, both, FALSE, kChildLimitMilliseconds);
    LARGE_INTEGER signalled, exited;
    QueryPerformanceCounter(&signalled);
    if (first == WAIT_OBJECT_0) {
        if (WaitForSingleObject(child.hProcess, kChildLimitMilliseconds) == WAIT_OBJECT_0) {
            QueryPerformanceCounter(&exited);
            outcome = {Outcome::kExited, Milliseconds(signalled, exited)};
        } else {
            std::printf("%s run %d: hung, no exit within %lu ms after main returned\n", kind, run,
                        kChildLimitMilliseconds);
            outcome = {Outcome::kHung, 0};
        }
    } else if (first == WAIT_OBJECT_0 + 1) {
        DWORD status = 0;
        GetExitCodeProcess(child.hProcess, &status);
        std::printf("%s run %d: the child ended with status %lu before returning from main%s\n", kind, run, status,
                    status == kTracingDidNotComeUp ? " (tracing did not come up: see the settings)" : "");
    } else {
        std::printf("%s run %d: main did not return within %lu ms\n", kind, run, kChildLimitMilliseconds);
    }
    if (outcome.kind != Outcome::kExited) TerminateProcess(child.hProcess, EXIT_FAILURE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(returning);
    return outcome;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the kinds in turn, `runs` times each, and prints every exit time, the
// hung runs and the medians of the exits.
int Measure(int runs) {
    std::vector<double> times[2];
    int hung[2] = {0, 0};
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            const Outcome outcome = TimeOneExit(kKinds[k], run);
            if (outcome.kind == Outcome::kFailed) return EXIT_FAILURE;
            if (outcome.kind == Outcome::kHung) ++hung[k];
            if (outcome.kind == Outcome::kExited) times[k].push_back(outcome.ms);
        }
    }
    std::printf("exit time: from the child's last statement in main to its process handle, ms\n");
    std::printf("%-6s %9s %9s %9s %5s   exits\n", "kind", "median", "min", "max", "hung");
    for (int k = 0; k < 2; ++k) {
        if (times[k].empty()) {
            std::printf("%-6s %9s %9s %9s %5d\n", kKinds[k], "-", "-", "-", hung[k]);
            continue;
        }
        std::printf("%-6s %9.1f %9.1f %9.1f %5d  ", kKinds[k], Median(times[k]),
                    *std::min_element(times[k].begin(), times[k].end()),
                    *std::max_element(times[k].begin(), times[k].end()), hung[k]);
        for (double ms : times[k]) std::printf(" %.1f", ms);
        std::printf("\n");
    }
    if (times[0].empty() || times[1].empty() || hung[0] + hung[1] > 0) {
        std::printf("\nhung runs: trace %d, idle %d of %d each; exits as fast as idle: MISSED\n", hung[1], hung[0],
                    runs);
        return 0;
    }
    const double difference = Median(times[1]) - Median(times[0]);
    std::printf("\ntrace - idle (medians) %.1f ms, at most %.0f ms: %s\n", difference, kExitMarginMilliseconds,
                difference <= kExitMarginMilliseconds ? "met" : "MISSED");
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "child") == 0) return RunChild(argv[2], argv[3]);
    const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
    if (runs < 1) {
        std::fprintf(stderr, "usage: zururedu_exit_time [runs]\n");
        return EXIT_FAILURE;
    }
    return Measure(runs);
}
