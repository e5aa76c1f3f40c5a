// Stops a chosen thread at a chosen step of the trace buffer (the buffer's
// sync points of test builds) until the test lets it go on.
#ifndef ZURUREDU_TEST_SINK_STEP_GATE_H
#define ZURUREDU_TEST_SINK_STEP_GATE_H

#include <condition_variable>
#include <functional>
#include <mutex>

#include "trace/sink_checks.h"

class SinkStepGate {
public:
    SinkStepGate();
    ~SinkStepGate();  // releases a stopped thread and removes the hook

    // Called by the thread to stop: the next time it reaches `step`, it stops
    // there and runs `atStop` (if given; it may end the thread) before it waits.
    void armCallingThread(SinkStep step, std::function<void()> atStop = nullptr);
    // Waits until an armed thread has stopped; false after 30 s.
    bool waitUntilStopped();
    void release();

private:
    static void Hook(SinkStep step);
    void stopHere();
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool released_ = false;
};

// A hook that now and then pauses the calling thread at a step, up to
// 300 us: interleavings that hope for nothing.
void RandomSinkPause(SinkStep step);

#endif  // ZURUREDU_TEST_SINK_STEP_GATE_H
