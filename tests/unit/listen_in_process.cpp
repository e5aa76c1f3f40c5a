/*
 * Runs the listener on a second thread while the calling thread plays a scenario's steps against
 * it. PlayListen hands the listener a WrappedChannel, through which the test learns that listening
 * began and reaches the stop object, and a PrinterGate that blocks each batch until it is allowed.
 * Texts enter through the given sender; with TestChannel they pass through a queue to the
 * listening thread. The wrapper's state and the test channel are shared by the whole process, so
 * scenarios must run one after another.
 */
#include "listen_in_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "test_env.h"

namespace {
constexpr auto kPatience = std::chrono::seconds(30);

// Stops the printer before each batch until the test allows that batch.
class PrinterGate {
public:
    void BeforeBatch() {
        std::unique_lock<std::mutex> hold(lock_);
        ++arrived_;
        changed_.notify_all();
        // Batches are numbered by arrival, so the third call passes once allowed_ is at least 3,
        // at once if that was granted before. This wait has no timeout.
        changed_.wait(hold, [this] { return allowed_ >= arrived_; });
    }
    // Waits until the printer holds batch `n` (from 1).
    bool WaitForBatch(int n) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, kPatience, [&] { return arrived_ >= n; });
    }
    void Allow(int n) {
        std::lock_guard<std::mutex> hold(lock_);
        // The larger number wins, so a permit is never taken back: after Allow(5), Allow(2)
        // changes nothing.
        allowed_ = std::max(allowed_, n);
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int arrived_ = 0;  // batches the printer has taken
    int allowed_ = 0;  // batches it may print
};

// The channel under test, wrapped: its ready handler also tells the test that
// listening began, and the stop it was given is kept for the test to ask.
struct Wrapped {
    std::mutex lock;
    std::condition_variable changed;
    ListenChannel inner = nullptr;
    ListenStop* stop = nullptr;  // while the channel listens
    bool listening = false;
} g_wrapped;

int WrappedChannel(bool global, ListenStop& stop, const ListenHandlers& handlers) {
    ListenHandlers mine = handlers;
    mine.ready = [&](const std::string& channel) {
        // The listener's own handler runs first and outside the lock, so its work is done when the
        // test sees that listening began.
        handlers.ready(channel);
        std::lock_guard<std::mutex> hold(g_wrapped.lock);
        g_wrapped.stop = &stop;
        g_wrapped.listening = true;
        g_wrapped.changed.notify_all();
    };
    const int status = g_wrapped.inner(global, stop, mine);
    std::lock_guard<std::mutex> hold(g_wrapped.lock);
    // The stop object belongs to the caller and may be gone after the return, so the pointer is
    // cleared under the lock that AskToStop holds.
    g_wrapped.stop = nullptr;
    return status;
}

bool WaitUntilListening() {
    std::unique_lock<std::mutex> hold(g_wrapped.lock);
    return g_wrapped.changed.wait_for(hold, kPatience, [] { return g_wrapped.listening; });
}

void AskToStop() {
    std::lock_guard<std::mutex> hold(g_wrapped.lock);
    // The request is made under the lock, so the channel cannot return in the middle of it. Once
    // the channel has ended the pointer is null and asking does nothing.
    if (g_wrapped.stop) g_wrapped.stop->Request();
}

// The test's channel: one text at a time, handed to `received` on the
// listening thread; Send returns when the handler has returned.
class TestChannel {
public:
    static TestChannel& The() {
        static TestChannel channel;
        return channel;
    }
    bool Send(uint32_t pid, const std::string& text) {
        std::unique_lock<std::mutex> hold(lock_);
        pending_.push_back(DebugText{pid, text});
        // Both counters run on across scenarios: after five texts sent and taken, this one is
        // number 6 and waits for taken_ to reach 6.
        const uint64_t mine = ++sent_;
        changed_.notify_all();
        const bool taken = changed_.wait_for(hold, kPatience, [&] { return taken_ >= mine; });
        EXPECT_TRUE(taken) << "the receiving side did not take \"" << text << "\"";
        return taken;
    }
    static int Listen(bool, ListenStop& stop, const ListenHandlers& handlers) {
        TestChannel& self = The();
        {
            std::lock_guard<std::mutex> hold(self.lock_);
            // The channel object outlives one listening, so the last run's stop would end this
            // loop at once. Clearing it after the waker is set could lose a new request.
            self.stopAsked_ = false;
        }
        stop.SetWaker([&self] {
            std::lock_guard<std::mutex> hold(self.lock_);
            self.stopAsked_ = true;
            self.changed_.notify_all();
        });
        handlers.ready("a test's channel");
        for (;;) {
            std::unique_lock<std::mutex> hold(self.lock_);
            self.changed_.wait(hold, [&] { return self.stopAsked_ || !self.pending_.empty(); });
            if (self.stopAsked_) break;
            DebugText text = std::move(self.pending_.front());
            self.pending_.pop_front();
            // The waker and Send need this lock, so it is not held while the handler runs. taken_
            // grows only after the handler returns, which is what Send waits for.
            hold.unlock();
            handlers.received(std::move(text));
            hold.lock();
            ++self.taken_;
            self.changed_.notify_all();
        }
        stop.SetWaker(nullptr);
        return 0;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<DebugText> pending_;
    uint64_t sent_ = 0;
    uint64_t taken_ = 0;
    bool stopAsked_ = false;
};
}  // namespace

ListenOutcome PlayListen(const ListenScenario& scenario, ListenChannel channel, const ListenSender& send) {
    ScratchDir scratch;
    const std::string outPath = scratch.file("out.txt");
    const std::string errPath = scratch.file("err.txt");
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    std::FILE* err = std::fopen(errPath.c_str(), "wb");
    if (!out || !err) {
        ADD_FAILURE() << "cannot create " << outPath << " and " << errPath;
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        return {};
    }
    {
        std::lock_guard<std::mutex> hold(g_wrapped.lock);
        g_wrapped.inner = channel;
        // Still true from an earlier scenario, this would let WaitUntilListening return before the
        // new listener is ready.
        g_wrapped.listening = false;
    }
    PrinterGate gate;
    ListenSeams seams;
    seams.channel = &WrappedChannel;
    seams.queueCapacity = scenario.queueCapacity;
    seams.out = out;
    seams.err = err;
    seams.beforeBatch = [&gate] { gate.BeforeBatch(); };
    ListenOutcome outcome;
    std::thread listening([&] {
        // An exception that leaves a thread's function ends the whole process; caught here, it
        // becomes a test failure and the status stays -1.
        try {
            outcome.status = ListenAndPrint(false, scenario.options, seams);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the listener failed: " << e.what();
        }
    });
    int held = 0;
    if (WaitUntilListening()) {
        for (const ListenStep& step : scenario.steps) {
            if (step.kind == ListenStep::kSend && !send(step.pid, step.text)) break;
            // Each hold moves on to the next batch number and a release allows up to it: hold,
            // release, hold waits for batch 1, allows 1, then waits for batch 2.
            if (step.kind == ListenStep::kHold && !gate.WaitForBatch(++held)) {
                ADD_FAILURE() << "the printer did not take batch " << held;
                break;
            }
            if (step.kind == ListenStep::kRelease) gate.Allow(held);
            if (step.kind == ListenStep::kEnd) AskToStop();
        }
    } else {
        ADD_FAILURE() << "the listener did not begin to listen";
    }
    // The gate opens before the join, also after a step that failed: a printer still blocked in
    // BeforeBatch could keep the listener from ending, and the join from returning.
    gate.Allow(INT_MAX);
    AskToStop();
    listening.join();
    std::fclose(out);
    std::fclose(err);
    // The files are read after the join and the closes, when nothing is left in the stdio buffers.
    outcome.out = ReadWholeFile(outPath);
    outcome.err = ReadWholeFile(errPath);
    return outcome;
}

int TestListenChannel(bool global, ListenStop& stop, const ListenHandlers& handlers) {
    return TestChannel::Listen(global, stop, handlers);
}

bool SendToTestChannel(uint32_t pid, const std::string& text) { return TestChannel::The().Send(pid, text); }

ListenOutcome PlayListenWithTestChannel(const ListenScenario& scenario) {
    return PlayListen(scenario, &TestListenChannel, &SendToTestChannel);
}
