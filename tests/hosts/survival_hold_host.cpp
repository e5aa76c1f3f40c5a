// Host for the tests of zururedu recover, files and tail: traces the known
// lines 0 .. N-1 (survival_lines.h) at level info, prints
// "traceFile=<path>" and "ready", then reads its standard input: "more M"
// traces the next M lines and prints "traced". The end of the input returns
// from main, a clean end that writes everything; the test may kill it
// instead, leaving its buffer file behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "survival_lines.h"
#include "zururedu.h"

namespace {
long g_next = 0;  // the index of the next line

void TraceLines(long count) {
    for (const long end = g_next + count; g_next < end; ++g_next) {
        DebugMessage(kSurvivalModule, ZURUREDU_LEVEL_INFO, "%s", SurvivalLine(g_next).c_str());
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    TraceLines(std::atol(argv[1]));
    std::printf("traceFile=%s\nready\n", DConfig.traceFile);
    std::fflush(stdout);
    char command[64];
    while (std::fgets(command, sizeof command, stdin)) {
        if (std::strncmp(command, "more ", 5) != 0) continue;
        TraceLines(std::atol(command + 5));
        std::fputs("traced\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}
