// Twenty thousand threads tracing dumps while one block's write is slow: the
// threads that come late for a block wait for the next one and lose nothing.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <thread>
#include <vector>

#include "block_recorder.h"
#include "sink_order_ledger.h"
#include "trace/line_blocks.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kThreads = 2000;  // the sanitizers' runtimes keep fewer live threads
#else
constexpr int kThreads = 20000;
#endif
constexpr int kDumpsEach = 3;
constexpr size_t kDumpSize = 2100;  // a dump of about 2 KiB

struct Worker {
    OrderLedger* ledger;
    int thread;
};

void* TraceDumps(void* argument) {
    const Worker& worker = *static_cast<const Worker*>(argument);
    for (int i = 0; i < kDumpsEach; ++i) worker.ledger->trace(worker.thread, i, kDumpSize);
    return nullptr;
}

TEST(SinkManyThreads, DumpsOfTwentyThousandThreadsBesideASlowWriteAreAllWritten) {
    BlockRecord record;
    record.duringWrite = [](size_t write, size_t, size_t&) {
        if (write == 1) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    ASSERT_TRUE(lineblocks::Start(RecordingOutput(record)));
    OrderLedger ledger(kThreads, kDumpsEach);
    std::vector<Worker> workers(kThreads);
    std::vector<pthread_t> threads(kThreads);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 128 * 1024);
    for (int t = 0; t < kThreads; ++t) {
        workers[t] = Worker{&ledger, t};
        ASSERT_EQ(pthread_create(&threads[t], &small, &TraceDumps, &workers[t]), 0) << "thread " << t;
    }
    pthread_attr_destroy(&small);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    ASSERT_TRUE(lineblocks::Stop(StopBudget{1000, 5000, false}));
    ledger.expectInCallOrder(record.text());
}

}  // namespace
