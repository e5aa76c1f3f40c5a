// Host for the many-processes test: creates "<gate>.ready-<pid>", waits until
// the file <gate> exists (at most 60 s), then makes one trace call and
// prints state.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "zururedu.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    alarm(90);
    const std::string ready = std::string(argv[1]) + ".ready-" + std::to_string(getpid());
    if (std::FILE* mark = std::fopen(ready.c_str(), "w")) std::fclose(mark);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (access(argv[1], F_OK) != 0) {
        if (std::chrono::steady_clock::now() > giveUp) return 3;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    DebugMessage("GATE", ZURUREDU_LEVEL_INFO, "through the gate");
    std::printf("state=%d\n", static_cast<int>(DConfig.state));
    return 0;
}
