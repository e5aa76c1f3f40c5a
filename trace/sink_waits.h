// The waits of the trace sink (docs/sink.md §8): each spins briefly with the
// processor's pause, then blocks on the word it waits for. None spins
// without end.
#ifndef ZURUREDU_SINK_WAITS_H
#define ZURUREDU_SINK_WAITS_H

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/qd_platform.h"

constexpr unsigned kSinkSpins = 200;        // pauses before a wait blocks: about a copy's time
constexpr uint32_t kSinkTimedWaitMs = 1;    // a blocked wait's slice when no wake is certain
// A waiter for the next block looks again this often even unwoken: a wake
// passed on to a thread that had nothing to wait for is not lost for good.
constexpr uint32_t kSinkGenerationRecheckMs = 50;
// How long a lock holder that the system reports ended must keep the lock
// before it is replaced (docs/sink.md §11).
constexpr uint32_t kGoneHolderGraceMs = 20;
// At most this many waiters for the next block are woken in a chain by
// writers that seal a block themselves (WaitedCounter::passOnWhileFew).
constexpr uint32_t kSinkFewWaiters = 32;
// How long a replaced holder that has not parked is given to show that it
// still runs before it is taken for ended (docs/sink.md §11).
constexpr uint32_t kGoneHolderSilenceMs = 100;

using SinkClock = std::chrono::steady_clock;
constexpr SinkClock::time_point kNoDeadline = SinkClock::time_point::max();

// A word that threads wait to see change: a count with waiters counted, so
// that a change wakes them only when someone waits.
class WaitedCounter {
public:
    uint32_t load() const { return value_.load(std::memory_order_acquire); }
    // Returns once the counter differs from `seen`.
    void waitWhile(uint32_t seen);
    // Moves the counter on and wakes one waiter, or every one (`all`). One
    // waiter at a time: each that gets on passes the wake on (passOn), so
    // that a full block does not wake every waiting thread to let a few in.
    void advance(bool all);
    void passOn();
    // passOn while few threads wait: they stay awake for the blocks that
    // follow one another quickly, and many are never run through at each one.
    void passOnWhileFew();
    // In a fork child: no thread waits any more.
    void forget() {
        value_.store(0, std::memory_order_relaxed);
        waiters_.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<uint32_t> value_{0};
    std::atomic<uint32_t> waiters_{0};
};

// Waits until `word` is not 0, or until `deadline()` has passed (it may move
// while the wait goes on). Returns the word's value, 0 for a deadline.
// `announce` is set while the waiter blocks, for writers to see that a wake
// is wanted; a missed wake costs one timed wait of 1 ms.
template <typename Deadline>
uint32_t WaitForNonZero(const std::atomic<uint32_t>& word, std::atomic<uint32_t>& announce, Deadline deadline) {
    for (unsigned spin = 0; spin < kSinkSpins; ++spin) {
        if (const uint32_t value = word.load(std::memory_order_acquire)) return value;
        QDCpuRelax();
    }
    announce.store(1, std::memory_order_seq_cst);
    uint32_t value;
    while ((value = word.load(std::memory_order_acquire)) == 0 && SinkClock::now() < deadline()) {
        QDWaitOnAddress(&word, 0, kSinkTimedWaitMs);
    }
    announce.store(0, std::memory_order_relaxed);
    return value;
}

// The output lock (docs/sink.md §8, §9, §11): a word (0 free, 1 held, 2 held
// with waiters) and its holder's thread id. Cancellation is off while it is
// held: a thread cancelled in its write would leave it held for ever.
class OutputLock {
public:
    enum class Result { kHeld, kTakenOver, kTimedOut };

    void lock();
    bool tryLock();
    // Waits until `deadline`; with `replaceGoneHolder` (the process is
    // ending) a holder that is no longer running is replaced.
    Result lockUntil(SinkClock::time_point deadline, bool replaceGoneHolder);
    void unlock();
    // Whether the calling thread holds it (for checks).
    bool heldByCaller() const;
    // In a fork child: free, whoever held it in the parent.
    void forget();

private:
    void took();
    std::atomic<uint32_t> word_{0};
    std::atomic<uint32_t> holder_{0};
    int cancelState_ = 0;  // the holder's own, put back at unlock
};

#endif  // ZURUREDU_SINK_WAITS_H
