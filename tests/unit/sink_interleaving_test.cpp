// The trace buffer with a thread stopped at a chosen step: a copy in flight
// while its block is sealed, a stop while the output's holder writes, a
// process end beside a live and beside a gone holder, a stop while a copy
// never ends. Each piece whose call returned is written once, whole, in call
// order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "block_recorder.h"
#include "lifecycle/unload_budget.h"
#include "os_threads.h"
#include "sink_order_ledger.h"
#include "sink_step_gate.h"
#include "trace/line_blocks.h"

namespace {

constexpr int kMainThread = 0, kStoppedThread = 1, kOtherThread = 2;
constexpr int kPiecesEach = 400;
constexpr size_t kBlockFiller = 4000;  // about a sixteenth of a block

class SinkInterleaving : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lineblocks::Start(RecordingOutput(record_))); }
    void TearDown() override {
        lineblocks::Stop(StopBudget{0, 0, false});
        // A stop may have left a copy out: no thread is inside the buffer now.
        lineblocks::ForgetInForkChild();
    }
    // Waits until the output has been closed; false after 30 s.
    bool WaitForClose() {
        for (int i = 0; i < 30000 && record_.closes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return record_.closes == 1;
    }
    // Traces from the stopped thread until the gate stops it: pieces of a
    // sixteenth of a block, so that it soon seals one.
    void TraceUntilStopped(int& traced) {
        for (traced = 0; traced < kPiecesEach; ++traced) ledger_.trace(kStoppedThread, traced, kBlockFiller);
    }
    // A thread that sealed a block and is stopped just before its write,
    // holding the output, and lines of the main thread in the reopened block.
    std::thread HolderStoppedInItsWrite() {
        std::thread holder([this] {
            gate_.armCallingThread(SinkStep::kWriting);
            int traced = 0;
            TraceUntilStopped(traced);
        });
        EXPECT_TRUE(gate_.waitUntilStopped());
        for (int i = 0; i < 10; ++i) ledger_.trace(kMainThread, i, 85);
        return holder;
    }
    BlockRecord record_;
    OrderLedger ledger_{3, kPiecesEach};
    SinkStepGate gate_;
};

// A thread stopped after its copy, before its commit, while another fills
// the block and seals it: the sealer waits for the commit; nothing is written
// before it, and the piece is written once and whole.
TEST_F(SinkInterleaving, ASealWaitsForTheCopyInFlight) {
    std::thread copier([&] {
        gate_.armCallingThread(SinkStep::kCopied);
        ledger_.trace(kStoppedThread, 0, 85);
    });
    ASSERT_TRUE(gate_.waitUntilStopped());
    std::atomic<bool> sealed{false};
    std::thread filler([&] {
        for (int i = 0; i < 40; ++i) ledger_.trace(kOtherThread, i, kBlockFiller);  // more than two blocks
        sealed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for the sealer to get to its wait
    EXPECT_FALSE(sealed);
    EXPECT_TRUE(record_.text().empty()) << "a block was written while a copy into it was in flight";
    gate_.release();
    copier.join();
    filler.join();
    lineblocks::Flush();
    ledger_.expectInCallOrder(record_.text());
}

// The output's holder is stopped inside its write and the stop cannot wait
// for it: the holder, when it goes on, writes the last block and closes.
TEST_F(SinkInterleaving, AStopThatCannotWaitLeavesTheLastBlockToTheHolder) {
    std::thread holder = HolderStoppedInItsWrite();
    const long beforeStop = ledger_.returned();
    EXPECT_FALSE(lineblocks::Stop(StopBudget{50, 50, false}));
    EXPECT_EQ(record_.closes, 0);
    gate_.release();
    holder.join();
    ASSERT_TRUE(WaitForClose());
    ledger_.expectInCallOrder(record_.text(), beforeStop);
}

// At a process end the output's holder still runs: the stop never writes
// beside it; the holder finishes and closes.
TEST_F(SinkInterleaving, AProcessEndNeverWritesBesideALiveHolder) {
    std::thread holder = HolderStoppedInItsWrite();
    const long beforeStop = ledger_.returned();
    EXPECT_FALSE(lineblocks::Stop(StopBudget{kProcessEndBudget.sink.copyMilliseconds, 200, true}));
    EXPECT_TRUE(record_.text().empty()) << "written beside the live holder";
    gate_.release();
    holder.join();
    ASSERT_TRUE(WaitForClose());
    ledger_.expectInCallOrder(record_.text(), beforeStop);
}

// At a process end the output's holder is gone, ended before its write or
// halfway through it: the write is made whole again, then the open block.
struct GoneHolderCase {
    const char* name;
    bool halfway;
};

class SinkGoneHolder : public SinkInterleaving, public ::testing::WithParamInterface<GoneHolderCase> {};

TEST_P(SinkGoneHolder, AProcessEndRepairsItsWriteAndWritesTheRest) {
    std::atomic<bool> ended{false};
    if (GetParam().halfway) {
        record_.duringWrite = [&](size_t, size_t count, size_t&) {
            {
                std::lock_guard<std::mutex> hold(record_.lock);
                record_.bytes.append(std::string(count / 2, '#'));  // half a write, then the end
            }
            ended = true;
            EndCallingThreadNow();
        };
    }
    int traced = 0;
    std::thread holder([&] {
        IgnoreLeaksOfCallingThread();
        if (!GetParam().halfway) gate_.armCallingThread(SinkStep::kWriting, [&] {
            ended = true;
            EndCallingThreadNow();
        });
        TraceUntilStopped(traced);
    });
    holder.detach();  // it never returns
    for (int i = 0; i < 30000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ended);
    record_.duringWrite = nullptr;
    for (int i = 0; i < 10; ++i) ledger_.trace(kMainThread, i, 85);
    EXPECT_TRUE(lineblocks::Stop(StopBudget{kProcessEndBudget.sink.copyMilliseconds, 5000, true}));
    EXPECT_EQ(record_.closes, 1);
    ledger_.expectInCallOrder(record_.text());
}

INSTANTIATE_TEST_SUITE_P(Ends, SinkGoneHolder,
                         ::testing::Values(GoneHolderCase{"BeforeItsWrite", false}, GoneHolderCase{"HalfwayThroughIt", true}),
                         [](const ::testing::TestParamInfo<GoneHolderCase>& info) { return std::string(info.param.name); });

// A copy that does not end within the stop's budget while another thread
// waits to seal its block: that piece alone is left out, every other one
// written; its memory stays for it to finish into.
TEST_F(SinkInterleaving, AStopLeavesOutOnlyTheCopyThatDidNotEnd) {
    std::thread copier([&] {
        gate_.armCallingThread(SinkStep::kReserved);
        ledger_.trace(kStoppedThread, 0, 85);
    });
    ASSERT_TRUE(gate_.waitUntilStopped());
    std::atomic<int> traced{0};
    std::thread other([&] {
        for (int i = 0; i < 30; ++i, ++traced) ledger_.trace(kOtherThread, i, kBlockFiller);  // about two blocks
    });
    while (traced < 15) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // short of the seal
    const long beforeStop = ledger_.returned();
    EXPECT_FALSE(lineblocks::Stop(StopBudget{50, 1000, false})) << "a piece was left out";
    EXPECT_EQ(record_.closes, 1);
    other.join();
    const std::string text = record_.text();
    gate_.release();
    copier.join();
    ledger_.expectInCallOrder(text, beforeStop);
    EXPECT_EQ(text.find("T1 S0 "), std::string::npos);
}

}  // namespace
