// The library's calls: a trace line, refused calls, a dump.
#include <benchmark/benchmark.h>

#include <cstring>

#include "allocation_probes.h"
#include "scaling.h"
#include "workload.h"
#include "zururedu.h"
#include "zururedu_setup.h"

namespace {
void TraceLine() { DebugMessage(kModule, kLevel, kFormat, kByteCount, kPeer); }

// The workload's message with a floating-point field, which the library leaves
// to the platform's formatter whole.
constexpr const char* kFloatFormat = "sent %d bytes to %s in %.3f ms";
constexpr double kMilliseconds = 1.25;
void TraceFloatLine() { DebugMessage(kModule, kLevel, kFloatFormat, kByteCount, kPeer, kMilliseconds); }

void DumpBuffer() { debug_dump_buffer(kModule, kLevel, kDumpTitle, DumpBytes(), kDumpLength, 0); }

void BM_Line(benchmark::State& state) {
    if (state.thread_index() == 0) EmptyFile(ZururuduTraceFile());
    for (auto _ : state) TraceLine();
}

// The settings of one single-threaded run, changed in DConfig as a reload
// would change them (no other thread traces then) and restored afterwards.
class SettingsOverride {
public:
    SettingsOverride(uint32_t level, const char* modules) : level_(DConfig.level) {
        std::strcpy(modules_, DConfig.modules);
        DConfig.level = level;
        std::strcpy(DConfig.modules, modules);
    }
    ~SettingsOverride() {
        DConfig.level = level_;
        std::strcpy(DConfig.modules, modules_);
    }

private:
    uint32_t level_;
    char modules_[sizeof DConfig.modules];
};

// A traced line whose module the list names, not a wildcard.
void BM_LineListed(benchmark::State& state) {
    SettingsOverride listed(ZURUREDU_LEVEL_VERBOSE, kListedModules);
    EmptyFile(ZururuduTraceFile());
    for (auto _ : state) TraceLine();
}

void BM_RefusedByLevel(benchmark::State& state) {
    SettingsOverride refusing(ZURUREDU_LEVEL_WARNING, "all");
    for (auto _ : state) TraceLine();
}

// The inline gate of the public header in front of the same call.
void BM_RefusedByLevelInline(benchmark::State& state) {
    SettingsOverride refusing(ZURUREDU_LEVEL_WARNING, "all");
    for (auto _ : state) ZURUREDU_TRACE(kModule, kLevel, kFormat, kByteCount, kPeer);
}

void BM_RefusedByModule(benchmark::State& state) {
    SettingsOverride refusing(ZURUREDU_LEVEL_VERBOSE, kOtherModules);
    for (auto _ : state) TraceLine();
}

void BM_LineFloat(benchmark::State& state) {
    EmptyFile(ZururuduTraceFile());
    for (auto _ : state) TraceFloatLine();
}

void BM_Dump(benchmark::State& state) {
    EmptyFile(ZururuduTraceFile());
    for (auto _ : state) DumpBuffer();
}

const bool kLineRuns = RegisterLineRuns("zururedu", &BM_Line);
BENCHMARK(BM_LineListed)->Name("line/zururedu_listed")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
BENCHMARK(BM_LineFloat)->Name("line/zururedu_float")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByLevel)->Name("refused/zururedu_level")->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByLevelInline)->Name("refused/zururedu_macro")->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByModule)->Name("refused/zururedu_module")->Repetitions(kRepetitions);
BENCHMARK(BM_Dump)->Name("dump/zururedu")->Iterations(kDumpsPerRun)->Repetitions(kRepetitions);

const AllocationProbe kLineProbe("line/zururedu", &TraceLine, 0);
const AllocationProbe kDumpProbe("dump/zururedu", &DumpBuffer, 1);
}  // namespace
