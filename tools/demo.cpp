// Demo host: traces from several threads, dumps two buffers, and says where
// the output went. The settings come from the registry (scripts/demo.sh
// prepares a private one).
#include <cstdio>
#include <thread>
#include <vector>

#include "zururedu.h"

namespace {
// Why a process that has traced has no trace file, from what DConfig shows.
const char* WhyNothingWasTraced() {
    if (DConfig.state == ZURUREDU_STATE_OFF) {
        return "tracing is off for this process: there is no trace directory, or no trace file could be "
               "created in it (a process without a terminal records which in vesk.log)";
    }
    if (DConfig.state == ZURUREDU_STATE_NOT_LOADED) return "the settings were never loaded";
    return "Trace Level is none";
}

void Worker(int id) {
    for (int i = 0; i < 3; ++i) {
        DebugMessage("DEMO-WORKER", ZURUREDU_LEVEL_INFO, "worker %d step %d", id, i);
    }
}
}  // namespace

int main() {
    DebugMessage("DEMO", ZURUREDU_LEVEL_INFO, "demo host started");
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) threads.emplace_back(Worker, id);
    for (std::thread& t : threads) t.join();

    static const char greeting[] = "Hello, trace!";
    debug_dump_buffer("DEMO", ZURUREDU_LEVEL_VERBOSE, "greeting", greeting, sizeof greeting - 1, 0);
    unsigned char counting[100];
    for (unsigned i = 0; i < sizeof counting; ++i) counting[i] = static_cast<unsigned char>(i * 7);
    debug_dump_buffer("DEMO", ZURUREDU_LEVEL_VERBOSE, "longer than buflen", counting,
                      sizeof counting, 0);
    DebugMessage("DEMO", ZURUREDU_LEVEL_INFO, "demo host done");

    if (DConfig.toDebugger) {
        std::printf("trace lines went to standard error (the debugger channel)\n");
    } else if (DConfig.traceFile[0]) {
        std::printf("trace file: %s\n", DConfig.traceFile);
    } else {
        std::printf("nothing traced: %s\n", WhyNothingWasTraced());
    }
    return 0;
}
