/*
 * Gives the trace buffer an output that lives in memory. RecordingOutput stores the record in one
 * global pointer and returns four functions that work on it, so each call redirects them all to
 * the newest record. The record's lock guards its sizes and bytes, which text() and writes() later
 * turn back into text.
 */
#include "block_recorder.h"

#include "trace_lines.h"

namespace {
BlockRecord* g_record = nullptr;

WriteOutcome RecordWrite(const char* bytes, size_t count) {
    size_t keep = count;
    size_t write;
    {
        std::lock_guard<std::mutex> hold(g_record->lock);
        write = g_record->sizes.size();
    }
    // Runs with the lock released, so the callback may read the record, block, or end the thread
    // without leaving the mutex held.
    if (g_record->duringWrite) g_record->duringWrite(write, count, keep);
    std::lock_guard<std::mutex> hold(g_record->lock);
    g_record->sizes.push_back(keep);
    g_record->bytes.append(bytes, keep);
    if (keep < count) return WriteOutcome::kFailed;
    return g_record->endAfterFirst ? WriteOutcome::kEnded : WriteOutcome::kWritten;
}

uint64_t RecordedSize() {
    std::lock_guard<std::mutex> hold(g_record->lock);
    return g_record->bytes.size();
}

bool RecordCut(uint64_t size) {
    std::lock_guard<std::mutex> hold(g_record->lock);
    g_record->bytes.resize(size);
    return true;
}

void RecordClose() { ++g_record->closes; }
}  // namespace

BlockOutput RecordingOutput(BlockRecord& record) {
    g_record = &record;
    return BlockOutput{&RecordWrite, &RecordedSize, &RecordCut, &RecordClose};
}

std::string TextOfFileBytes(const std::string& bytes) {
    std::string text;
    const std::string lineEnd = kTraceLineEnd;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find(lineEnd, at);
        if (end == std::string::npos) end = bytes.size();
        text += bytes.substr(at, end - at);
        // A last piece without a line end gets no line feed, so a partly kept line stays
        // recognisable.
        if (end < bytes.size()) text += '\n';
        at = end + lineEnd.size();
    }
    return text;
}

std::string BlockRecord::text() {
    std::lock_guard<std::mutex> hold(lock);
    return TextOfFileBytes(bytes);
}

std::vector<std::string> BlockRecord::writes() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> result;
    size_t at = 0;
    // Sizes 3 and 5 select bytes 0-2 and 3-7.
    for (size_t size : sizes) {
        result.push_back(TextOfFileBytes(bytes.substr(at, size)));
        at += size;
    }
    return result;
}
