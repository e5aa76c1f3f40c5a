// The texts zururedu listen has received and not printed yet: the receiving
// thread puts each one in, never waiting for the printer; the printing thread
// takes all there are at once. The protocol: docs/listen.md.
#ifndef ZURUREDU_CLI_LISTEN_QUEUE_H
#define ZURUREDU_CLI_LISTEN_QUEUE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/qd_platform.h"
#include "tools/cli/debug_channel.h"

// The most texts the queue holds: at the channel's largest text (4 KiB) 32 MiB.
constexpr size_t kListenQueueTexts = 8192;

struct ReceivedText {
    QDLocalTime arrived;  // the local time of receipt
    DebugText text;
};

struct ReceivedBatch {
    std::vector<ReceivedText> texts;  // in the order of receipt
    uint64_t droppedAfter = 0;        // texts refused after these, the queue being full
};

class ListenQueue {
public:
    explicit ListenQueue(size_t capacity);  // capacity: texts held at most, from 1

    // On the receiving thread: queues `text`, or counts it dropped when the
    // queue is full. Holds the lock only to add; never waits for a take.
    void Put(ReceivedText&& text);
    // On the printing thread: waits until there is a text or a drop to report,
    // or the queue is closed, and takes everything. An empty batch with
    // nothing dropped: closed and drained.
    ReceivedBatch Take();
    // True when nothing waits to be taken.
    bool Empty() const;
    // No more texts will come; a waiting Take returns.
    void Close();

    size_t capacity() const { return capacity_; }

private:
    const size_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable filled_;  // a text, a drop or the close, for Take
    ReceivedBatch waiting_;           // REQUIRES lock_
    bool closed_ = false;             // REQUIRES lock_
};

#endif  // ZURUREDU_CLI_LISTEN_QUEUE_H
