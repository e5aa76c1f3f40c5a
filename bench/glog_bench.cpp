// glog: the same line through LOG(INFO). glog has no module names; the
// message carries the padded module and the dash so the line holds the same text.
#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <filesystem>
#include <string>

#include "allocation_probes.h"
#include "workload.h"

namespace {
const char kFilePrefix[] = "glog_info.";

void InitGlogOnce() {
    static const bool initialised = [] {
        google::InitGoogleLogging("zururedu_bench");
        FLAGS_max_log_size = 4000;  // MB: no file switch during the run
        google::SetLogDestination(google::GLOG_INFO, ScratchFile(kFilePrefix).c_str());
        google::SetLogDestination(google::GLOG_WARNING, "");
        google::SetLogDestination(google::GLOG_ERROR, "");
        google::SetLogDestination(google::GLOG_FATAL, "");
        return true;
    }();
    (void)initialised;
}

void Line() { LOG(INFO) << "NETWORK        - sent " << kByteCount << " bytes to " << kPeer; }

// glog keeps its file open in append mode: empty it between runs.
void EmptyGlogFiles() {
    google::FlushLogFiles(google::GLOG_INFO);
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFile(""))) {
        if (entry.is_regular_file() && !entry.is_symlink() &&
            entry.path().filename().string().rfind(kFilePrefix, 0) == 0) {
            EmptyFile(entry.path().string());
        }
    }
}

void BM_Line(benchmark::State& state) {
    if (state.thread_index() == 0) {
        InitGlogOnce();
        EmptyGlogFiles();
    }
    for (auto _ : state) Line();
}

BENCHMARK(BM_Line)->Name("line/glog")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
BENCHMARK(BM_Line)
    ->Name("line_8_threads/glog")
    ->Threads(kWriterThreads)
    ->UseRealTime()
    ->Iterations(kLinesPerWriterThread)
    ->Repetitions(kRepetitions);

const AllocationProbe kLineProbe("line/glog", [] {
    InitGlogOnce();
    Line();
}, kNoAllocationTarget);
}  // namespace
