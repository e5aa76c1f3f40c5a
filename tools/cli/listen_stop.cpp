/*
 * Keeps the request and the waker under one lock, so whichever of Request and SetWaker comes
 * second calls the waker and no request is missed.
 */
#include "tools/cli/listen_stop.h"

#include <utility>

void ListenStop::Request() {
    std::lock_guard<std::mutex> hold(lock_);
    requested_ = true;
    if (waker_) waker_();
}

bool ListenStop::Requested() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requested_;
}

void ListenStop::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> hold(lock_);
    waker_ = std::move(waker);
    if (requested_ && waker_) waker_();
}
