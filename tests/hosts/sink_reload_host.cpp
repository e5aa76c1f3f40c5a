// Host for the unload test by the loader: it loads the library itself
// (dlopen, LoadLibrary), 16 threads trace their first known items
// (sink_sequence.h) and end; once all have ended, main prints per thread
// how many items each traced and unloads the library (dlclose,
// FreeLibrary). It then prints whether the library is gone and the size of
// the trace file, loads the library again and traces one line through the
// new load.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "host_watchdog.h"
#include "library_loader.h"
#include "sink_tracer.h"

namespace {
constexpr int kThreads = kSinkMaxThreads;
constexpr long kItems = kSinkRound + 8;  // past each thread's large dump

struct LoadedLibrary {
    void* handle;
    SinkCalls calls;
    const DConfigRecord* config;
};

bool Load(LoadedLibrary& library) {
    library.handle = LoadTraceLibrary();
    if (!library.handle) return false;
    library.calls.message =
        reinterpret_cast<decltype(&DebugMessage)>(TraceLibrarySymbol(library.handle, "DebugMessage"));
    library.calls.dump =
        reinterpret_cast<decltype(&debug_dump_buffer)>(TraceLibrarySymbol(library.handle, "debug_dump_buffer"));
    library.config = static_cast<const DConfigRecord*>(TraceLibrarySymbol(library.handle, "DConfig"));
    return library.calls.message && library.calls.dump && library.config;
}

long long FileSize(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}
}  // namespace

int main() {
    StartHostWatchdog(120);
    LoadedLibrary first{};
    if (!Load(first)) return 2;
    PrintSinkBuffers(kThreads);
    std::atomic<long> finished[kThreads] = {};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) {
        pool.emplace_back([&, t] {
            for (long index = 0; index < kItems; ++index) {
                TraceSinkItem(t, index, first.calls);
                finished[t].store(index + 1);
            }
        });
    }
    for (std::thread& t : pool) t.join();  // no thread is inside the library from here on
    std::printf("pid=%u\ntraceFile=%s\n", static_cast<unsigned>(first.config->pid), first.config->traceFile);
    for (int t = 0; t < kThreads; ++t) std::printf("thread %d finished %ld\n", t, finished[t].load());
    const std::string traceFile = first.config->traceFile;
    if (!UnloadTraceLibrary(first.handle)) return 3;
    std::printf("unloaded=%d\nsizeAfterUnload=%lld\n", TraceLibraryIsLoaded() ? 0 : 1, FileSize(traceFile.c_str()));

    LoadedLibrary second{};
    if (!Load(second)) return 4;
    second.calls.message("RELOAD", ZURUREDU_LEVEL_INFO, "traced after a new load");
    std::printf("secondTraceFile=%s\n", second.config->traceFile);
    std::fflush(stdout);
    if (!UnloadTraceLibrary(second.handle)) return 5;
    return 0;
}
