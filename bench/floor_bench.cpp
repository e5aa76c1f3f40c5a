// The floor: a finished line of the trace line's length copied into a stdio
// stream with the trace file's 65,536-byte buffer, nothing else.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "workload.h"

namespace {
// The bytes a trace line of the workload has: a 56-character header, the message, a newline.
const std::string& FinishedLine() {
    static const std::string line = [] {
        char text[400];
        int n = std::snprintf(text, sizeof text, kFixedHeaderFormat, static_cast<unsigned long>(getpid()),
                              static_cast<unsigned long>(gettid()), kModule);
        std::snprintf(text + n, sizeof text - n, kFormat, kByteCount, kPeer);
        return std::string(text) + "\n";
    }();
    return line;
}

void BM_Line(benchmark::State& state) {
    static std::FILE* stream;
    static char buffer[kStreamBufferSize];
    const std::string path = ScratchFile("floor.log");
    const std::string& line = FinishedLine();
    if (state.thread_index() == 0) {
        stream = std::fopen(path.c_str(), "w");
        std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    }
    for (auto _ : state) std::fwrite(line.data(), 1, line.size(), stream);
    if (state.thread_index() == 0) {
        std::fclose(stream);
        std::remove(path.c_str());
    }
}

BENCHMARK(BM_Line)->Name("line/floor")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
BENCHMARK(BM_Line)
    ->Name("line_8_threads/floor")
    ->Threads(kWriterThreads)
    ->UseRealTime()
    ->Iterations(kLinesPerWriterThread)
    ->Repetitions(kRepetitions);
}  // namespace
