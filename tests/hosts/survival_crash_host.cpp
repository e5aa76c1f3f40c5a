// Host for the crash tests of the trace buffer's survival. 16 threads trace
// their pieces (survival_pieces.h) and note in the ledger, a file mapped
// shared, how many of their calls returned. Modes:
//   run LEDGER         trace until killed
//   abort|exit LEDGER N, or a death of the platform's (survival_host_os.h)
//                      right after its N-th call returned, thread 0 ends
//                      the process that way while the others trace on
//   quiet LEDGER N GATE  each thread traces N pieces; then the host waits,
//                      tracing nothing, until the file GATE exists, and returns
//   setup [LIMIT]      one trace call (the set-up recovers the directory),
//                      then prints the trace file and returns; with LIMIT
//                      every file it writes is limited to that many bytes
// The ledger's `tracing` is set, after its pid and trace file, once every
// thread's first call returned (quiet: its last).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "host_watchdog.h"
#include "sink_sequence.h"
#include "survival_host_os.h"
#include "survival_ledger.h"
#include "survival_pieces.h"
#include "zururedu.h"

namespace {
constexpr int kUnknownDeath = 5;  // a death this platform does not have

// Each thread's dump bytes. Static: threads trace while the process ends.
unsigned char g_dumpBytes[kCrashThreads][kCrashLargestDump];
CrashLedger* g_ledger = nullptr;

void TracePiece(int thread, uint32_t number) {
    CrashPiece piece;
    CrashPieceInto(thread, number, piece);
    const CrashModuleName module = CrashModuleOf(thread);
    if (piece.dump) {
        unsigned char* bytes = g_dumpBytes[thread];
        for (uint32_t at = 0; at < piece.length; ++at) bytes[at] = SinkDumpByte(thread, number, at);
        debug_dump_buffer(module.text, ZURUREDU_LEVEL_INFO, piece.text, bytes, piece.length, 0);
    } else {
        DebugMessage(module.text, ZURUREDU_LEVEL_INFO, "%s", piece.text);
    }
    g_ledger->returned[thread].store(number + 1, std::memory_order_release);
}

// Ends the process as `how` says, once the test can know whose it was,
// noting first which calls had returned by then.
[[noreturn]] void Die(const char* how) {
    while (g_ledger->tracing.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    for (int t = 0; t < kCrashThreads; ++t) {
        g_ledger->returnedAtEnd[t] = g_ledger->returned[t].load(std::memory_order_acquire);
    }
    if (std::strcmp(how, "abort") == 0) std::abort();
    if (std::strcmp(how, "exit") == 0) std::_Exit(0);
    DieThePlatformWay(how);
    std::_Exit(kUnknownDeath);
}

// Thread `thread` traces its pieces from `first` up to `end` (0: without
// end); thread 0 dies after `dieAfter` of them when `how` is set.
void TraceRun(int thread, uint32_t first, uint32_t end, const char* how, uint32_t dieAfter) {
    for (uint32_t number = first; end == 0 || number < end; ++number) {
        TracePiece(thread, number);
        if (how && thread == 0 && number + 1 == dieAfter) Die(how);
    }
}

// Tells the test the process traces: its pid and trace file, then the mark.
void NoteTracing() {
    for (int t = 0; t < kCrashThreads; ++t) {
        while (g_ledger->returned[t].load(std::memory_order_acquire) == 0) std::this_thread::yield();
    }
    g_ledger->pid = DConfig.pid;
    std::memcpy(g_ledger->traceFile, DConfig.traceFile, sizeof g_ledger->traceFile);
    g_ledger->tracing.store(1, std::memory_order_release);
}

bool Exists(const char* path) { return std::ifstream(path).good(); }

// Main is thread 0. Its piece 0 is the process's first call, made before
// the other threads start: the set-up and its banner precede every piece.
// With `end` 0 the threads trace until the process dies; else each traces
// `end` pieces, then the mark is set and the host waits for `gate`.
int TraceThreads(uint32_t end, const char* how, uint32_t dieAfter, const char* gate) {
    TracePiece(0, 0);
    std::vector<std::thread> others;
    for (int t = 1; t < kCrashThreads; ++t) others.emplace_back(TraceRun, t, 0, end, how, dieAfter);
    if (end == 0) std::thread(NoteTracing).detach();
    TraceRun(0, 1, end, how, dieAfter);
    for (std::thread& thread : others) thread.join();
    NoteTracing();
    while (!Exists(gate)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    StartHostWatchdog(kCrashWatchdogSeconds);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "setup") == 0) {
        if (argc > 2 && !LimitFileSizes(std::strtoull(argv[2], nullptr, 10))) return 2;
        DebugMessage("CRASH-SETUP", ZURUREDU_LEVEL_INFO, "set up");
        std::printf("traceFile=%s\n", DConfig.traceFile);
        return 0;
    }
    if (argc < 3) return 2;
    g_ledger = static_cast<CrashLedger*>(MapSharedFile(argv[2], sizeof(CrashLedger)));
    if (!g_ledger) return 2;
    for (int t = 0; t < kCrashThreads; ++t) {
        g_ledger->dumpBytes[t] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(g_dumpBytes[t]));
    }
    const uint32_t count = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
    if (std::strcmp(mode, "quiet") == 0) return argc > 4 && count > 0 ? TraceThreads(count, nullptr, 0, argv[4]) : 2;
    return TraceThreads(0, std::strcmp(mode, "run") == 0 ? nullptr : mode, count, nullptr);
}
