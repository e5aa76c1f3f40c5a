// A BlockOutput for tests of the trace buffer: it keeps what the buffer
// wrote, write by write, and lets a test act inside a write.
#ifndef ZURUREDU_TEST_BLOCK_RECORDER_H
#define ZURUREDU_TEST_BLOCK_RECORDER_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "trace/line_blocks.h"

struct BlockRecord {
    std::mutex lock;
    std::vector<size_t> sizes;
    std::string bytes;
    std::atomic<int> closes{0};
    bool endAfterFirst = false;  // the output ends after its first write
    // Called at the start of each write with the write's number (from 0); it
    // may block the writer, keep part of the bytes (`keep` < count: the write
    // then fails) or end the writing thread.
    std::function<void(size_t write, size_t count, size_t& keep)> duringWrite;

    // The written bytes with each file line end back to a line feed.
    std::string text();
    // Each write, as text.
    std::vector<std::string> writes();
};

// The output that records into `record` (one record at a time).
BlockOutput RecordingOutput(BlockRecord& record);

// File bytes back to text: each file line end becomes a line feed.
std::string TextOfFileBytes(const std::string& bytes);

#endif  // ZURUREDU_TEST_BLOCK_RECORDER_H
