/*
 * Drains a child's standard output and error on a thread each, so that neither pipe fills up and
 * stalls the child while the test does something else. The readers append to two strings and
 * signal one condition variable; the waiting calls check the strings and the count of open outputs
 * under the same mutex.
 */
#include "tests/unit/live_child.h"

#include <chrono>

LiveChild::LiveChild(const std::string& program, const std::vector<std::string>& args)
    : os_(live_child_os::Start(program, args)) {
    if (!started()) return;
    // Set before the readers start, since each takes one off at the end of its pipe; 0 means that
    // both have ended.
    openOutputs_ = 2;
    outReader_ = std::thread(&LiveChild::Drain, this, os_.output, &out_);
    errReader_ = std::thread(&LiveChild::Drain, this, os_.error, &err_);
}

LiveChild::~LiveChild() {
    if (!started()) return;
    if (!waited_) {
        Kill();
        Wait();
    }
    live_child_os::Close(os_.input);
}

void LiveChild::Drain(intptr_t pipe, std::string* into) {
    char bytes[4096];
    for (size_t got; (got = live_child_os::Read(pipe, bytes, sizeof bytes)) > 0;) {
        std::lock_guard<std::mutex> lock(mutex_);
        into->append(bytes, got);
        grew_.notify_all();
    }
    live_child_os::Close(pipe);
    std::lock_guard<std::mutex> lock(mutex_);
    --openOutputs_;
    grew_.notify_all();
}

void LiveChild::Send(const std::string& text) { live_child_os::Write(os_.input, text); }

void LiveChild::CloseInput() {
    live_child_os::Close(os_.input);
    os_.input = -1;
}

bool LiveChild::WaitForOutput(const std::function<bool(const std::string& out)>& done, int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    grew_.wait_for(lock, std::chrono::seconds(seconds), [&] { return done(out_) || openOutputs_ == 0; });
    // Asked again because the wait also ends at the timeout or when both outputs closed, and the
    // last bytes may have satisfied it.
    return done(out_);
}

bool LiveChild::WaitForEnd(int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return grew_.wait_for(lock, std::chrono::seconds(seconds), [&] { return openOutputs_ == 0; });
}

std::string LiveChild::out() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
}

std::string LiveChild::err() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
}

int LiveChild::Wait() {
    // A repeated call returns the kept status, as a thread can be joined only once.
    if (!started() || waited_) return status_;
    status_ = live_child_os::Wait(os_.process);
    outReader_.join();  // the pipes end with the child
    errReader_.join();
    waited_ = true;
    return status_;
}
