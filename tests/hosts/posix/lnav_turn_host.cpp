// Host for the lnav timeline test: traces its steps one at a time, each when
// it reads a byte from standard input, and answers each with a byte on
// standard output once the clock has passed the step's millisecond, so that
// steps of several hosts get distinct, ordered times. Standard error gets
// "pid=<process id>" first, "tid=<thread id>" for each thread step, as the
// operating system gives them, and "dump=<address>" (%p) for each dump. Steps:
//   line:MODULE:TEXT            one trace line
//   thread:MODULE:TEXT          one trace line from a thread of its own
//   dump:MODULE:TITLE:TEXT      a dump of TEXT's bytes with a title
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "../host_watchdog.h"
#include "zururedu.h"

namespace {

unsigned long OsProcessId() { return static_cast<unsigned long>(getpid()); }

unsigned long OsThreadId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

long long NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits "a:b:rest" into its first `count` fields; the last keeps its colons.
bool Split(const std::string& step, int count, std::string* fields) {
    size_t at = 0;
    for (int i = 0; i < count - 1; ++i) {
        const size_t colon = step.find(':', at);
        if (colon == std::string::npos) return false;
        fields[i] = step.substr(at, colon - at);
        at = colon + 1;
    }
    fields[count - 1] = step.substr(at);
    return true;
}

bool RunStep(const std::string& step) {
    std::string f[4];
    if (Split(step, 3, f) && f[0] == "line") {
        DebugMessage(f[1].c_str(), ZURUREDU_LEVEL_INFO, "%s", f[2].c_str());
    } else if (Split(step, 3, f) && f[0] == "thread") {
        std::thread([&] {
            std::fprintf(stderr, "tid=%lu\n", OsThreadId());
            DebugMessage(f[1].c_str(), ZURUREDU_LEVEL_INFO, "%s", f[2].c_str());
        }).join();
    } else if (Split(step, 4, f) && f[0] == "dump") {
        std::fprintf(stderr, "dump=%p\n", static_cast<const void*>(f[3].data()));
        debug_dump_buffer(f[1].c_str(), ZURUREDU_LEVEL_INFO, f[2].c_str(), f[3].data(),
                          static_cast<uint32_t>(f[3].size()), 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    StartHostWatchdog(120);
    std::fprintf(stderr, "pid=%lu\n", OsProcessId());
    std::fflush(stderr);
    for (int i = 1; i < argc; ++i) {
        if (std::getchar() == EOF) return 3;
        if (!RunStep(argv[i])) {
            std::fprintf(stderr, "lnav_turn_host: unknown step \"%s\"\n", argv[i]);
            return 2;
        }
        std::fflush(stderr);
        // The step's time was taken before this one: wait until the clock is
        // past its millisecond before the next step of any host may begin.
        const long long traced = NowMilliseconds();
        while (NowMilliseconds() <= traced) std::this_thread::yield();
        std::putchar('.');
        std::fflush(stdout);
    }
    return 0;
}
