/*
 * Blocks threads on two kinds of word: a counter they wait to see change, and the output lock.
 * Both spin kSinkSpins times, then sleep on the word's address, and both keep a sign of waiters so
 * that a change with nobody asleep can skip the wake. A waiter reads the counter first and passes
 * that value to waitWhile, so an advance in between makes it return at once.
 */
#include "trace/sink_waits.h"

void WaitedCounter::waitWhile(uint32_t seen) {
    for (unsigned spin = 0; spin < kSinkSpins; ++spin) {
        if (value_.load(std::memory_order_acquire) != seen) return;
        QDCpuRelax();
    }
    // Counted before the check, and the advance changes the value before it
    // reads the count (both sequentially consistent): one sees the other.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    while (value_.load(std::memory_order_seq_cst) == seen) QDWaitOnAddress(&value_, seen, kSinkGenerationRecheckMs);
    waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void WaitedCounter::advance(bool all) {
    value_.fetch_add(1, std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) != 0) QDWakeOnAddress(&value_, all);
}

void WaitedCounter::passOn() {
    // Wakes one thread without moving the value: a woken thread whose `seen` is still current goes
    // back to sleep.
    if (waiters_.load(std::memory_order_relaxed) != 0) QDWakeOnAddress(&value_, false);
}

void OutputLock::took() {
    holder_.store(qdsys::GetCurrentThreadId(), std::memory_order_relaxed);
}

bool OutputLock::tryLock() {
    const int cancelState = QDThreadDisableCancel();
    uint32_t free = 0;
    // Sequentially consistent: the stop's hand-over relies on it (docs/sink.md §10 step 4).
    if (word_.load(std::memory_order_seq_cst) == 0 &&
        word_.compare_exchange_strong(free, 1, std::memory_order_seq_cst, std::memory_order_relaxed)) {
        // Written only once the word is won, since until then the field belongs to another holder.
        cancelState_ = cancelState;
        took();
        return true;
    }
    QDThreadRestoreCancel(cancelState);
    return false;
}

void OutputLock::lock() { lockUntil(kNoDeadline, false); }

OutputLock::Result OutputLock::lockUntil(SinkClock::time_point deadline, bool replaceGoneHolder) {
    if (tryLock()) return Result::kHeld;
    const int cancelState = QDThreadDisableCancel();
    for (unsigned spin = 0; spin < kSinkSpins; ++spin) {
        uint32_t free = 0;
        if (word_.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            cancelState_ = cancelState;
            took();
            return Result::kHeld;
        }
        QDCpuRelax();
    }
    SinkClock::time_point goneSince = kNoDeadline;
    for (;;) {
        // 2: held, and someone waits; the release that sees it wakes one.
        if (word_.exchange(2, std::memory_order_acquire) == 0) break;
        if (replaceGoneHolder) {
            // Ended, and still holding it a while later: a thread that the
            // system marks ended before it stops running (Wine) would have
            // let go by then.
            const uint32_t holder = holder_.load(std::memory_order_relaxed);
            // An id of 0 means the holder has taken the word but not yet stored its id, or is just
            // letting go, so it is not judged gone.
            if (holder != 0 && !QDThreadIsRunning(holder)) {
                if (goneSince == kNoDeadline) goneSince = SinkClock::now();
                if (SinkClock::now() - goneSince >= std::chrono::milliseconds(kGoneHolderGraceMs)) {
                    cancelState_ = cancelState;
                    took();
                    return Result::kTakenOver;
                }
            }
        }
        // Checked after the exchange, so even a deadline already past gets one try at the lock.
        if (SinkClock::now() >= deadline) {
            QDThreadRestoreCancel(cancelState);
            return Result::kTimedOut;
        }
        // A holder that ended sends no wake, and neither does a deadline, so those waits look
        // again every kSinkTimedWaitMs.
        QDWaitOnAddress(&word_, 2,
                        deadline == kNoDeadline && !replaceGoneHolder ? QD_WAIT_FOREVER : kSinkTimedWaitMs);
    }
    cancelState_ = cancelState;
    took();
    return Result::kHeld;
}

void OutputLock::unlock() {
    // Read before the word is released: the next holder overwrites cancelState_. The id is cleared
    // first for the same reason, or it could wipe the new holder's.
    const int cancelState = cancelState_;
    holder_.store(0, std::memory_order_relaxed);
    if (word_.exchange(0, std::memory_order_seq_cst) == 2) QDWakeOnAddress(&word_, false);
    QDThreadRestoreCancel(cancelState);
}

bool OutputLock::heldByCaller() const {
    return word_.load(std::memory_order_relaxed) != 0 &&
           holder_.load(std::memory_order_relaxed) == qdsys::GetCurrentThreadId();
}

void OutputLock::forget() {
    word_.store(0, std::memory_order_relaxed);
    holder_.store(0, std::memory_order_relaxed);
}

void WaitedCounter::passOnWhileFew() {
    const uint32_t waiters = waiters_.load(std::memory_order_relaxed);
    // With 32 waiters one is woken; with 33 none is, and they depend on another wake or their
    // timed recheck.
    if (waiters != 0 && waiters <= kSinkFewWaiters) QDWakeOnAddress(&value_, false);
}
