// The trace buffer keeps the order of calls: when one call returns before
// another begins, whatever threads make them and however the host orders
// them, its piece is before the other's. Across blocks, for pieces too large
// to buffer, with threads far beyond the processors.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "block_recorder.h"
#include "os_threads.h"
#include "sink_order_ledger.h"
#include "sink_step_gate.h"
#include "trace/line_blocks.h"

namespace {

class SinkOrder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lineblocks::Start(RecordingOutput(record_))); }
    void TearDown() override { lineblocks::Stop(StopBudget{0, 0, false}); }
    // Everything written, after a stop that writes the last block.
    std::string FinalText() {
        EXPECT_TRUE(lineblocks::Stop(StopBudget{1000, 1000, false}));
        return record_.text();
    }
    BlockRecord record_;
};

// Sizes a sequence cycles through: short lines, dumps of a few rows, one at
// the buffered limit, and now and then one too large to buffer.
size_t OrderSize(int sequence) {
    static const size_t kSizes[] = {85, 40, 400, 2100, 85, kMaxBufferedPiece, 120, 3000, 85, 60};
    if (sequence % 211 == 210) return kMaxBufferedPiece + 1000;
    if (sequence % 997 == 996) return 3 * kTraceBlockSize + 7;
    return kSizes[sequence % (sizeof kSizes / sizeof kSizes[0])];
}

// A call in the main thread, one in a new thread that is then joined, and
// another in the main thread; round after round, over many blocks.
TEST_F(SinkOrder, CallsOfAJoinedThreadStayBetweenTheCallsAroundIt) {
    const int rounds = 3000;
    OrderLedger ledger(2, 2 * rounds);
    for (int round = 0; round < rounds; ++round) {
        ledger.trace(0, 2 * round, 40);
        std::thread([&] { ledger.trace(1, 2 * round, OrderSize(round)); }).join();
        ledger.trace(1, 2 * round + 1, 20);  // the same sequence of ids, now from the main thread
        ledger.trace(0, 2 * round + 1, 60);
    }
    ledger.expectInCallOrder(FinalText());
}

// Eight threads pass a token round; the holder traces before it passes it on.
TEST_F(SinkOrder, ATokenPassedRoundEightThreads) {
    const int threads = 8, passes = 30000;
    OrderLedger ledger(threads, passes / threads);
    std::atomic<int> token{0};
    std::vector<std::thread> ring;
    for (int t = 0; t < threads; ++t) {
        ring.emplace_back([&, t] {
            for (int held = 0; held < passes / threads; ++held) {
                while (token.load(std::memory_order_acquire) % threads != t) std::this_thread::yield();
                ledger.trace(t, held, OrderSize(held * threads + t));
                token.fetch_add(1, std::memory_order_release);
            }
        });
    }
    for (std::thread& thread : ring) thread.join();
    ledger.expectInCallOrder(FinalText());
}

// Sixteen threads take a mutex, count and trace under it: the file holds the
// counts in increasing order.
TEST_F(SinkOrder, CountsTracedUnderAMutexIncreaseInTheFile) {
    const int threads = 16, each = 2000;
    OrderLedger ledger(threads, each);
    std::mutex mutex;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                std::lock_guard<std::mutex> hold(mutex);
                ledger.trace(t, i, OrderSize(i));
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    ledger.expectInCallOrder(FinalText());
}

// Far more threads than the two processors they run on, paused at random
// steps of the buffer: every piece once, whole, in call order.
class SinkOrderOversubscribed : public SinkOrder, public ::testing::WithParamInterface<int> {};

TEST_P(SinkOrderOversubscribed, EveryPieceOnceWholeInCallOrder) {
    const int threads = GetParam(), each = 60000 / threads;
    OrderLedger ledger(threads, each);
    SetSinkStepHook(&RandomSinkPause);
    {
        PinnedToCores pinned(2);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < each; ++i) ledger.trace(t, i, OrderSize(i * 7 + t));
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    SetSinkStepHook(nullptr);
    ledger.expectInCallOrder(FinalText());
}

INSTANTIATE_TEST_SUITE_P(Threads, SinkOrderOversubscribed, ::testing::Values(64, 256));

}  // namespace
