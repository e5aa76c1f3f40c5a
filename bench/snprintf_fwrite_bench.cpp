// The plain way: each call formats the whole line with one snprintf (a fixed
// time, the process and thread ids, the module, the message) and writes it
// with fwrite into one stdio stream with the trace file's buffer size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scaling.h"
#include "workload.h"

namespace {
// The line's format: the fixed-time header, the message, a newline.
const std::string& LineFormat() {
    static const std::string format = std::string(kFixedHeaderFormat) + kFormat + "\n";
    return format;
}

void BM_Line(benchmark::State& state) {
    static std::FILE* stream;
    static char buffer[kStreamBufferSize];
    const std::string path = ScratchFile("snprintf_fwrite.log");
    if (state.thread_index() == 0) {
        stream = std::fopen(path.c_str(), "w");
        std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    }
    const char* format = LineFormat().c_str();
    const unsigned long pid = static_cast<unsigned long>(getpid());
    const unsigned long tid = static_cast<unsigned long>(gettid());
    for (auto _ : state) {
        char line[400];
        const int n = std::snprintf(line, sizeof line, format, pid, tid, kModule, kByteCount, kPeer);
        std::fwrite(line, 1, static_cast<size_t>(n), stream);
    }
    if (state.thread_index() == 0) {
        std::fclose(stream);
        std::remove(path.c_str());
    }
}

const bool kLineRuns = RegisterLineRuns("snprintf_fwrite", &BM_Line);
}  // namespace
