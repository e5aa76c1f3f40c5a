// The trace file's block buffer, fed directly: every piece once, whole and in
// its thread's order; writes of at most a block and about a block each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qd_platform.h"
#include "platform/trace_heap.h"
#include "block_recorder.h"
#include "lifecycle/unload_budget.h"
#include "trace/line_blocks.h"
#include "trace_lines.h"

namespace {

class LineBlocks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lineblocks::Start(RecordingOutput(written_))); }
    void TearDown() override { lineblocks::Stop(StopBudget{0, 0, false}); }
    std::string WrittenText() { return written_.text(); }
    std::vector<std::string> Writes() { return written_.writes(); }
    BlockRecord written_;
};

// Piece `sequence` of `thread`: a first line naming it and its size, filler
// lines of 'a'..'z', `size` characters in all, each line ending in '\n'.
std::string Piece(int thread, int sequence, size_t size) {
    std::string piece = "T" + std::to_string(thread) + " S" + std::to_string(sequence) + " L" +
                        std::to_string(size) + "\n";
    while (piece.size() < size) {
        const size_t line = std::min<size_t>(size - piece.size(), 80);
        piece += std::string(line - 1, static_cast<char>('a' + piece.size() % 26)) + "\n";
    }
    return piece;
}

// Sizes a thread cycles through: short lines, a line's largest, exact chunk
// and half-chunk sizes, pieces of several chunks, and now and then one past
// the chunked limit or one of several blocks.
size_t SizeOf(int sequence, bool withLarge) {
    static const size_t kSizes[] = {85, 400, 1024, 512, 1023, 3000, 85, 9000, 60, 200};
    if (withLarge && sequence % 97 == 96) return sequence % 2 ? kMaxBufferedPiece + 4000 : 3 * kTraceBlockSize + 123;
    return kSizes[sequence % (sizeof kSizes / sizeof kSizes[0])];
}

// Splits the text back into pieces and checks each against Piece(): every
// one present once, whole, and each thread's in sequence.
void ExpectEveryPieceOnceInOrder(const std::string& text, int threads, int pieces, bool withLarge) {
    std::map<int, int> next;  // thread -> next sequence
    size_t at = 0;
    while (at < text.size()) {
        int thread = -1, sequence = -1;
        unsigned long size = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "T%d S%d L%lu", &thread, &sequence, &size), 3)
            << "no piece starts at " << at << ": " << text.substr(at, 60);
        ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
        ASSERT_EQ(size, SizeOf(sequence, withLarge));
        ASSERT_EQ(text.compare(at, size, Piece(thread, sequence, size)), 0)
            << "thread " << thread << " piece " << sequence << " is not whole";
        ++next[thread];
        at += size;
    }
    ASSERT_EQ(static_cast<int>(next.size()), threads);
    for (const auto& entry : next) EXPECT_EQ(entry.second, pieces) << "thread " << entry.first;
}

void WritePieces(int thread, int pieces, bool withLarge) {
    for (int sequence = 0; sequence < pieces; ++sequence) {
        const std::string piece = Piece(thread, sequence, SizeOf(sequence, withLarge));
        lineblocks::Append(piece.data(), piece.size());
    }
}

struct ThreadsCase {
    int threads;
    int pieces;
    bool withLarge;
};

TEST_F(LineBlocks, EveryPieceOnceWholeAndInItsThreadsOrder) {
    const ThreadsCase cases[] = {{1, 2000, false}, {1, 1000, true}, {2, 1000, true}, {8, 400, true},
                                 {16, 200, true}, {16, 300, false}};
    for (const ThreadsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, large pieces " + (c.withLarge ? "yes" : "no"));
        written_.bytes.clear();
        written_.sizes.clear();
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) threads.emplace_back(WritePieces, t, c.pieces, c.withLarge);
        for (std::thread& thread : threads) thread.join();
        lineblocks::Flush();
        ExpectEveryPieceOnceInOrder(WrittenText(), c.threads, c.pieces, c.withLarge);
        // Lines in writes of at most a block; a larger write is one whole piece.
        const std::vector<std::string> writes = Writes();
        for (size_t i = 0; i < writes.size(); ++i) {
            if (written_.sizes[i] <= kTraceBlockSize) continue;
            const std::string& write = writes[i];
            int thread = -1, sequence = -1;
            unsigned long size = 0;
            ASSERT_EQ(std::sscanf(write.c_str(), "T%d S%d L%lu", &thread, &sequence, &size), 3);
            EXPECT_EQ(write, Piece(thread, sequence, size)) << "a write of more than a block is one piece";
        }
    }
}

TEST_F(LineBlocks, WritesAreOfAboutABlockNeverOfALine) {
    const std::string line = Piece(0, 0, 85);
    const int lines = 10000;  // about 13 blocks
    for (int i = 0; i < lines; ++i) lineblocks::Append(line.data(), line.size());
    lineblocks::Flush();
    const size_t fileLine = line.size() + std::count(line.begin(), line.end(), '\n') * (std::strlen(kTraceLineEnd) - 1);
    ASSERT_EQ(written_.bytes.size(), fileLine * lines);
    ASSERT_GE(written_.sizes.size(), 2u);
    for (size_t i = 0; i + 1 < written_.sizes.size(); ++i) {
        EXPECT_GT(written_.sizes[i], kTraceBlockSize / 2) << "write " << i;
        EXPECT_LE(written_.sizes[i], kTraceBlockSize) << "write " << i;
    }
}

// Pieces that fill a block to its last byte: each block is one write of
// exactly a block, the next piece opens the next block.
TEST_F(LineBlocks, PiecesThatEndExactlyAtTheBlocksEnd) {
    const size_t lineEnd = std::strlen(kTraceLineEnd);
    const size_t kPieceSize = 4096;  // in the file
    const std::string piece = std::string(kPieceSize - lineEnd, 'x') + "\n";
    const size_t perBlock = kTraceBlockSize / kPieceSize;
    for (size_t i = 0; i < 3 * perBlock + 1; ++i) lineblocks::Append(piece.data(), piece.size());
    lineblocks::Flush();
    EXPECT_EQ(written_.sizes, (std::vector<size_t>{kTraceBlockSize, kTraceBlockSize, kTraceBlockSize, kPieceSize}));
    std::string expected;
    for (size_t i = 0; i < 3 * perBlock + 1; ++i) expected += piece;
    EXPECT_EQ(WrittenText(), expected);
}

// Threads that each write one line and end: the block still fills before it
// is written.
TEST_F(LineBlocks, ThreadsThatComeAndGoStillFillTheirWrites) {
    const int threads = 2000;
    for (int t = 0; t < threads; t += 8) {
        std::vector<std::thread> batch;
        for (int k = t; k < t + 8; ++k) batch.emplace_back(WritePieces, k, 1, false);
        for (std::thread& thread : batch) thread.join();
    }
    lineblocks::Flush();
    ExpectEveryPieceOnceInOrder(WrittenText(), threads, 1, false);
    for (size_t i = 0; i + 1 < written_.sizes.size(); ++i) {
        EXPECT_GT(written_.sizes[i], kTraceBlockSize / 2) << "write " << i;
    }
}

TEST_F(LineBlocks, StopWritesWhatIsBufferedClosesOnceAndTakesNoMore) {
    const std::string line = Piece(0, 0, 85);
    lineblocks::Append(line.data(), line.size());
    EXPECT_TRUE(written_.bytes.empty()) << "nothing is written before a block is full";
    EXPECT_TRUE(lineblocks::Stop(StopBudget{100, 100, false}));
    EXPECT_EQ(WrittenText(), line);
    EXPECT_EQ(written_.closes, 1);
    lineblocks::Append(line.data(), line.size());
    lineblocks::Flush();
    EXPECT_TRUE(lineblocks::Stop(StopBudget{kProcessEndBudget.sink.copyMilliseconds, 100, true}));
    EXPECT_EQ(WrittenText(), line);
    EXPECT_EQ(written_.closes, 1) << "a stopped buffer has no output to close";
}

TEST_F(LineBlocks, AnOutputThatEndedIsNotWrittenAgain) {
    written_.endAfterFirst = true;
    const std::string line = Piece(0, 0, 400);
    for (int i = 0; i < 2000; ++i) lineblocks::Append(line.data(), line.size());  // about 12 blocks
    lineblocks::Flush();
    EXPECT_EQ(written_.sizes.size(), 1u);
}

TEST(LineBlocksStart, BlocksThatCannotBeAllocatedDropEveryPiece) {
    BlockRecord written;
    TraceAllocFunction previous = SetTraceAllocHook([](size_t) -> void* { return nullptr; });
    EXPECT_FALSE(lineblocks::Start(RecordingOutput(written)));
    SetTraceAllocHook(previous);
    lineblocks::Append("dropped\n", 8);
    lineblocks::Flush();
    lineblocks::Stop(StopBudget{100, 100, false});
    EXPECT_TRUE(written.sizes.empty());
    EXPECT_EQ(written.closes, 1) << "the output is closed at the stop all the same";
}

}  // namespace
