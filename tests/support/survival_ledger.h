// The crash host's ledger: a small file the host maps shared and the test
// reads, during the run and after the host's death. Each thread notes how
// many of its calls had returned, stored after the call returns, so that
// the pieces the ledger counts must be in the trace file after recovery.
// The host and the test are built by one compiler for one target, so they
// agree on the layout.
#ifndef ZURUREDU_TEST_SURVIVAL_LEDGER_H
#define ZURUREDU_TEST_SURVIVAL_LEDGER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "survival_pieces.h"

// A crash host still running after this long ends itself (its watchdog).
constexpr int kCrashWatchdogSeconds = 60;

struct CrashLedger {
    std::atomic<uint32_t> tracing;  // 1 once every thread's first call (quiet: its last) returned
    std::atomic<uint32_t> returned[kCrashThreads];  // per thread: its calls that returned
    uint32_t pid;                                   // DConfig.pid, set before `tracing`
    uint64_t dumpBytes[kCrashThreads];              // each thread's dump bytes: their address
    char traceFile[256];                            // DConfig.traceFile, set before `tracing`
    uint32_t returnedAtEnd[kCrashThreads];          // `returned` just before a host ended itself
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
              "the ledger's words are plain words in the file");

// What the test reads back from a ledger file's bytes.
struct CrashLedgerRead {
    bool whole = false;  // the file has the ledger's size
    bool tracing = false;
    uint32_t pid = 0;
    uint32_t returned[kCrashThreads] = {};
    uint32_t returnedAtEnd[kCrashThreads] = {};
    uint64_t dumpBytes[kCrashThreads] = {};
    std::string traceFile;
};

inline CrashLedgerRead ReadCrashLedger(const std::string& bytes) {
    CrashLedgerRead read;
    if (bytes.size() != sizeof(CrashLedger)) return read;
    read.whole = true;
    auto word = [&](size_t offset) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    read.tracing = word(offsetof(CrashLedger, tracing)) == 1;
    read.pid = word(offsetof(CrashLedger, pid));
    for (int t = 0; t < kCrashThreads; ++t) {
        read.returned[t] = word(offsetof(CrashLedger, returned) + 4 * t);
        read.returnedAtEnd[t] = word(offsetof(CrashLedger, returnedAtEnd) + 4 * t);
    }
    std::memcpy(read.dumpBytes, bytes.data() + offsetof(CrashLedger, dumpBytes), sizeof read.dumpBytes);
    const char* name = bytes.data() + offsetof(CrashLedger, traceFile);
    const void* end = std::memchr(name, 0, sizeof CrashLedger::traceFile);
    read.traceFile.assign(name, end ? static_cast<const char*>(end) - name : sizeof CrashLedger::traceFile);
    return read;
}

#endif  // ZURUREDU_TEST_SURVIVAL_LEDGER_H
