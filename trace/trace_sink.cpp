#include "trace/trace_sink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/qd_platform.h"
#include "trace/dconfig.h"

namespace {
// Threads between their last look at `state` and the end of their write.
// With `state` this forms a handshake: a writer either sees the state off or
// is counted before the unloading thread looks at the count.
std::atomic<int> g_writers{0};
}  // namespace

bool TraceHasSink() { return DConfig.traceFile[0] != 0 || DConfig.toDebugger != 0; }

void TraceSinkWrite(const char* text, size_t length) {
    g_writers.fetch_add(1, std::memory_order_seq_cst);
    if (__atomic_load_n(&DConfig.state, __ATOMIC_SEQ_CST) != ZURUREDU_STATE_OFF) {
        if (DConfig.toDebugger) {
            qdsys::OutputDebugStringA(text);
        } else if (std::FILE* stream = traceStream) {
            std::fwrite(text, 1, length, stream);
        }
    }
    g_writers.fetch_sub(1, std::memory_order_seq_cst);
}

bool TraceSinkDrain(unsigned milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (g_writers.load(std::memory_order_seq_cst) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

void TraceSinkForgetWriters() { g_writers.store(0); }
