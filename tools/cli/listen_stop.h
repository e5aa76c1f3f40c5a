// A request to end zururedu listen, from any thread: the printer's when
// --count is reached or a write failed. The channel's backend sets a waker
// for the time it listens, which makes its wait return.
#ifndef ZURUREDU_CLI_LISTEN_STOP_H
#define ZURUREDU_CLI_LISTEN_STOP_H

#include <functional>
#include <mutex>

class ListenStop {
public:
    // Once asked, stays asked; calls the waker, if one is set.
    void Request();
    bool Requested() const;
    // `waker` (empty: none) is called by Request from now on, at once when a
    // request came before. The waker runs under the lock: it only signals.
    void SetWaker(std::function<void()> waker);

private:
    mutable std::mutex lock_;
    bool requested_ = false;        // REQUIRES lock_
    std::function<void()> waker_;  // REQUIRES lock_
};

#endif  // ZURUREDU_CLI_LISTEN_STOP_H
