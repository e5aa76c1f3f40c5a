#include "tools/cli/listen_queue.h"

#include <utility>

ListenQueue::ListenQueue(size_t capacity) : capacity_(capacity) {}

void ListenQueue::Put(ReceivedText&& text) {
    std::lock_guard<std::mutex> hold(lock_);
    const bool wasEmpty = waiting_.texts.empty() && waiting_.droppedAfter == 0;
    // A text is refused only while the queue is full, and room comes back
    // only by a take: every drop counted here follows every text held.
    if (waiting_.texts.size() < capacity_) {
        waiting_.texts.push_back(std::move(text));
    } else {
        ++waiting_.droppedAfter;
    }
    if (wasEmpty) filled_.notify_one();
}

ReceivedBatch ListenQueue::Take() {
    std::unique_lock<std::mutex> hold(lock_);
    filled_.wait(hold, [this] { return closed_ || !waiting_.texts.empty() || waiting_.droppedAfter != 0; });
    ReceivedBatch batch;
    std::swap(batch, waiting_);
    return batch;
}

bool ListenQueue::Empty() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_.texts.empty() && waiting_.droppedAfter == 0;
}

void ListenQueue::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    filled_.notify_one();
}
