// Host for the tests of things planted at the library's file names. With
// "plant KIND DIR TARGET" it first puts KIND (fifo, dir, symlink or hardlink,
// the two links to TARGET) at every name "<DIR>/<time>_<process>_<pid>_COMM.TRC"
// that its first trace call can pick within the next few seconds: the name
// holds the local time to the millisecond and this process's id, so only the
// process itself can know them. With "terminal" it plants nothing and takes a
// pseudo-terminal as its controlling terminal, so that it is not in session 0
// and its set-up failures are not reported (with a store it cannot read, a
// report would go to the system's log directory). Then it makes one trace
// call and prints its id, then the state and the trace file. An open that
// blocks ends it by SIGALRM.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zururedu.h"

namespace {

constexpr long kPlantedMilliseconds = 5000;

// The executable's file name, as the library names the process.
std::string ProcessName() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return std::strrchr(path, '/') + 1;
}

bool Plant(const std::string& kind, const std::string& path, const char* target) {
    if (kind == "fifo") return mkfifo(path.c_str(), 0644) == 0;
    if (kind == "dir") return mkdir(path.c_str(), 0755) == 0;
    if (kind == "symlink") return symlink(target, path.c_str()) == 0;
    if (kind == "hardlink") return link(target, path.c_str()) == 0;
    return false;
}

// Plants at the names of now and the next kPlantedMilliseconds.
bool PlantAtEveryName(const std::string& kind, const std::string& dir, const char* target) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long start = now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    const std::string tail = "_" + ProcessName() + "_" + std::to_string(getpid()) + "_COMM.TRC";
    for (long long ms = start; ms < start + kPlantedMilliseconds; ++ms) {
        const time_t seconds = static_cast<time_t>(ms / 1000);
        tm local;
        localtime_r(&seconds, &local);
        char name[64];
        std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d.%03lld", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms % 1000);
        if (!Plant(kind, dir + "/" + name + tail, target)) return false;
    }
    return true;
}

// A new session led by this process, with a pseudo-terminal as its
// controlling terminal.
bool TakeATerminal() {
    if (setsid() < 0) return false;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const int terminal = open(ptsname(master), O_RDWR);
    signal(SIGHUP, SIG_IGN);  // the terminal hangs up when the process ends
    return terminal >= 0 && ioctl(terminal, TIOCSCTTY, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(60);
    const bool terminal = argc == 2 && std::strcmp(argv[1], "terminal") == 0;
    const bool plant = argc == 5 && std::strcmp(argv[1], "plant") == 0;
    if (!terminal && !plant) return 2;
    if (terminal && !TakeATerminal()) {
        std::perror("terminal");
        return 3;
    }
    if (plant && !PlantAtEveryName(argv[2], argv[3], argv[4])) {
        std::perror("plant");
        return 3;
    }
    DebugMessage("PLANT", ZURUREDU_LEVEL_INFO, "one line");
    std::printf("pid=%d\nstate=%d traceFile=%s\n", static_cast<int>(getpid()), static_cast<int>(DConfig.state),
                DConfig.traceFile);
    return 0;
}
