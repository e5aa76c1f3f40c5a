/*
 * Holds the process-wide trace record, fixes its byte layout at compile time and creates the mutex
 * stored in it. It also counts the threads inside a TraceLoaderScope, a count that
 * WaitForTraceLoaders polls until it reaches zero or time runs out.
 */
#include "trace/dconfig.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/qd_platform.h"

static_assert(sizeof(DConfigRecord) == 536, "DConfig size is interface");
static_assert(offsetof(DConfigRecord, level) == 0, "DConfig layout");
static_assert(offsetof(DConfigRecord, buflen) == 4, "DConfig layout");
static_assert(offsetof(DConfigRecord, state) == 8, "DConfig layout");
static_assert(offsetof(DConfigRecord, mutex) == 12, "DConfig layout");
static_assert(offsetof(DConfigRecord, pid) == 16, "DConfig layout");
// The module list takes bytes 20 to 275, since toDebugger starts at 276.
static_assert(offsetof(DConfigRecord, modules) == 20, "DConfig layout");
static_assert(offsetof(DConfigRecord, toDebugger) == 276, "DConfig layout");
static_assert(offsetof(DConfigRecord, append) == 278, "DConfig layout");
static_assert(offsetof(DConfigRecord, traceFile) == 280, "DConfig layout");
static_assert(sizeof(QDMutexHandle) == sizeof(DConfig.mutex), "the mutex field holds a layer handle");

extern "C" {
DConfigRecord DConfig = {kLevelNotLoaded, 0, ZURUREDU_STATE_NOT_LOADED, QD_NO_MUTEX, 0, {0}, 0, 0, {0}};
}

namespace {
const char kTraceMutexName[] = "zururedu::DConfig.QDxTraceMutex";
const uint32_t kTraceMutexFlags = 0x10000;
std::atomic<int> g_loaders{0};  // threads inside a TraceLoaderScope
}  // namespace

// The count and `state` form a handshake: a loader either sees tracing off,
// or is counted before the unload, which turns it off first, looks at the count.
TraceLoaderScope::TraceLoaderScope() {
    // The add must precede the load of `state`: in the other order, an unload could read a count
    // of zero while this thread still saw tracing on. A scope that is not admitted is counted too,
    // so the destructor subtracts unconditionally.
    g_loaders.fetch_add(1, std::memory_order_seq_cst);
    admitted_ = __atomic_load_n(&DConfig.state, __ATOMIC_SEQ_CST) != ZURUREDU_STATE_OFF;
}

TraceLoaderScope::~TraceLoaderScope() { g_loaders.fetch_sub(1, std::memory_order_seq_cst); }

void ForgetTraceLoaders() { g_loaders.store(0); }

// After a timeout loaders may still be inside; with 0 milliseconds it returns without waiting.
void WaitForTraceLoaders(unsigned milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (g_loaders.load(std::memory_order_seq_cst) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

uint32_t CreateTraceMutex() { return QDMutexCreate(kTraceMutexName, kTraceMutexFlags, &DConfig.mutex); }
