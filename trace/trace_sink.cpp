#include "trace/trace_sink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/qd_platform.h"
#include "trace/dconfig.h"

namespace {
// Threads inside a trace call, from their counted look at `state` to the
// end of their write, counted in slots of their own cache line so that writers of different
// threads do not contend for one counter; a thread always uses the same slot.
// With `state` this forms a handshake: a call either sees the state off or
// is counted before the unloading thread looks at the counts.
constexpr unsigned kWriterSlots = 64;
struct alignas(64) WriterSlot {
    std::atomic<int> writers{0};
};
WriterSlot g_writerSlots[kWriterSlots];

WriterSlot& CallingThreadsSlot() {
    // Fibonacci hashing spreads consecutive ids (and Windows' multiples of 4).
    const uint32_t tid = qdsys::GetCurrentThreadId();
    return g_writerSlots[(tid * 2654435769u) >> 26];
}
static_assert(kWriterSlots == 1u << (32 - 26), "the hash yields a slot index");
}  // namespace

TraceCallScope::TraceCallScope() : writers_(CallingThreadsSlot().writers) {
    writers_.fetch_add(1, std::memory_order_seq_cst);
    open_ = __atomic_load_n(&DConfig.state, __ATOMIC_SEQ_CST) != ZURUREDU_STATE_OFF;
}

TraceCallScope::~TraceCallScope() { writers_.fetch_sub(1, std::memory_order_seq_cst); }

void TraceSinkWrite(const char* text, size_t length) {
    if (DConfig.toDebugger) {
        qdsys::OutputDebugStringA(text);
    } else if (std::FILE* stream = traceStream) {
        std::fwrite(text, 1, length, stream);
    }
}

bool TraceSinkDrain(unsigned milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (WriterSlot& slot : g_writerSlots) {
        while (slot.writers.load(std::memory_order_seq_cst) != 0) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::yield();
        }
    }
    return true;
}

void TraceSinkForgetWriters() {
    for (WriterSlot& slot : g_writerSlots) slot.writers.store(0);
}
