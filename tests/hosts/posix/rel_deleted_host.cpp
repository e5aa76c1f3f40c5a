// Host for the removed-executable test: copies itself to DIR/upgraded-daemon
// and runs the copy, which removes its own file (as an upgrade replaces a
// running program) before its first trace call, then prints its trace file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "zururedu.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "removed") == 0) {
        if (unlink(argv[2]) != 0) return 3;
        DebugMessage("DELETED", ZURUREDU_LEVEL_INFO, "traced after the executable was removed");
        std::printf("traceFile=%s\n", DConfig.traceFile);
        return 0;
    }
    if (argc != 2) return 2;
    const std::string copy = std::string(argv[1]) + "/upgraded-daemon";
    {
        std::ifstream in("/proc/self/exe", std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
        if (!out) return 4;
    }
    if (chmod(copy.c_str(), 0755) != 0) return 5;
    execl(copy.c_str(), copy.c_str(), "removed", copy.c_str(), static_cast<char*>(nullptr));
    return 127;
}
