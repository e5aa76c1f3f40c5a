/*
 * Holds a thread at a chosen sink step until the test releases it, and offers random pauses as
 * another hook. The armed step is thread-local, so only a thread that armed itself stops, while
 * g_gate leads the plain hook function to the current gate. stopped_ and released_ change under
 * lock_ and are never reset, so a thread that arrives after release passes straight through.
 */
#include "sink_step_gate.h"

#include <chrono>
#include <random>
#include <thread>

namespace {
SinkStepGate* g_gate = nullptr;
thread_local bool t_armed = false;
thread_local SinkStep t_step;
thread_local std::function<void()> t_atStop;
}  // namespace

SinkStepGate::SinkStepGate() {
    g_gate = this;
    SetSinkStepHook(&SinkStepGate::Hook);
}

SinkStepGate::~SinkStepGate() {
    release();
    SetSinkStepHook(nullptr);
    g_gate = nullptr;
}

void SinkStepGate::armCallingThread(SinkStep step, std::function<void()> atStop) {
    t_armed = true;
    t_step = step;
    t_atStop = std::move(atStop);
}

void SinkStepGate::Hook(SinkStep step) {
    if (!t_armed || t_step != step || !g_gate) return;
    // Disarmed first, so the same step reached again from atStop does not stop the thread a second
    // time.
    t_armed = false;
    g_gate->stopHere();
}

void SinkStepGate::stopHere() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    changed_.notify_all();
    // Runs without lock_ held, so the callback may itself call release.
    if (t_atStop) t_atStop();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return released_; });
}

bool SinkStepGate::waitUntilStopped() {
    std::unique_lock<std::mutex> hold(lock_);
    // Gives false if no thread has stopped within 30 seconds.
    return changed_.wait_for(hold, std::chrono::seconds(30), [this] { return stopped_; });
}

void SinkStepGate::release() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
    }
    changed_.notify_all();
}

void RandomSinkPause(SinkStep /*step*/) {
    // Each thread has its own generator, so drawing needs no lock that would itself order the
    // threads.
    thread_local std::minstd_rand random(static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    const unsigned draw = static_cast<unsigned>(random());
    if (draw % 64 != 0) return;
    if (draw % 3 == 0) {
        std::this_thread::yield();
    } else {
        // About one step in 64 gets this far. A draw of 6400 is not divisible by 3 and sleeps 6400
        // / 64 % 300 = 100 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(draw / 64 % 300));
    }
}
