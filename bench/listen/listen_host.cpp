// What a host pays a line when its lines go to the debugger channel: LINES
// trace lines (10,000) through DebugMessage, timed from the first to the
// last with QueryPerformanceCounter, after one untimed line that loads the
// settings. Run under Wine by scripts/bench_listen.sh, once with no listener
// and once per kind of listener.
//   zururedu_listen_host [lines]   prints "LINES lines, TOTAL ms, PER ms a line"
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "../workload.h"
#include "zururedu.h"

namespace {
constexpr long kDefaultLines = 10000;
constexpr int kNotToTheChannel = 2;  // the settings did not send lines to the debugger channel
}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : kDefaultLines;
    if (lines < 1) {
        std::fprintf(stderr, "usage: zururedu_listen_host [lines]\n");
        return EXIT_FAILURE;
    }
    DebugMessage(kModule, kLevel, kFormat, kByteCount, kPeer);
    if (DConfig.state != ZURUREDU_STATE_SET_UP || !DConfig.toDebugger) {
        std::fprintf(stderr, "zururedu_listen_host: tracing does not go to the debugger channel\n");
        return kNotToTheChannel;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (long line = 0; line < lines; ++line) DebugMessage(kModule, kLevel, kFormat, kByteCount, kPeer);
    QueryPerformanceCounter(&end);
    const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("%ld lines, %.1f ms, %.4f ms a line\n", lines, ms, ms / static_cast<double>(lines));
    return 0;
}
