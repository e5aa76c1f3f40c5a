/*
 * Traces pieces that describe themselves and later checks that their order in the file respects
 * the order of the calls. trace writes into each piece how many calls had returned before it
 * began, and keeps the call's own rank among the returns in rank_. expectInCallOrder reads the
 * pieces back, rebuilds each from its first line, and compares places with ranks. rank_ is plain
 * memory in which each call writes its own slot, so each piece may be traced once only and the
 * check must not overlap a call that is still writing.
 */
#include "sink_order_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "trace/line_blocks.h"

std::string OrderPiece(int thread, int sequence, long begun, size_t size) {
    std::string piece = "T" + std::to_string(thread) + " S" + std::to_string(sequence) + " B" + std::to_string(begun) +
                        " L" + std::to_string(size) + "\n";
    // size must cover the first line, which is written whole. For size 200, "T0 S0 B0 L200" and
    // its newline take 14 characters, and lines of 80, 80 and 26 follow.
    while (piece.size() < size) {
        const size_t line = std::min<size_t>(size - piece.size(), 80);
        piece += std::string(line - 1, static_cast<char>('a' + piece.size() % 26)) + "\n";
    }
    return piece;
}

OrderLedger::OrderLedger(int threads, int piecesPerThread)
    : threads_(threads), pieces_(piecesPerThread), rank_(static_cast<size_t>(threads) * piecesPerThread, kNotBegun) {}

void OrderLedger::trace(int thread, int sequence, size_t size) {
    // Every call counted here returned before this one began.
    const long begun = returned_.load(std::memory_order_seq_cst);
    const std::string piece = OrderPiece(thread, sequence, begun, size);
    // Marked before the append: if the thread is stopped inside it, the piece may already be in
    // the file and must not look like one never traced.
    rank_[static_cast<size_t>(thread) * pieces_ + sequence] = kNotReturned;
    lineblocks::Append(piece.data(), piece.size());
    // Ranks are handed out as 0, 1, 2 and so on after the append. A call that read begun = 3 thus
    // began after the calls ranked 0 to 2 had returned.
    rank_[static_cast<size_t>(thread) * pieces_ + sequence] = returned_.fetch_add(1, std::memory_order_seq_cst);
}

void OrderLedger::expectInCallOrder(const std::string& text, long returnedBefore) const {
    const size_t total = static_cast<size_t>(std::count_if(rank_.begin(), rank_.end(), [](long rank) { return rank >= 0; }));
    std::vector<long> placeOfRank(total, -1);
    std::vector<std::pair<long, long>> begunAndPlace;  // per piece in the file
    std::vector<int> next(threads_, 0);
    size_t at = 0;
    for (long place = 0; at < text.size(); ++place) {
        int thread = -1, sequence = -1;
        long begun = -1;
        unsigned long size = 0;
        // The piece's first line on its own: sscanf measures the whole string it reads.
        const std::string first = text.substr(at, std::min<size_t>(text.size() - at, 80));
        ASSERT_EQ(std::sscanf(first.c_str(), "T%d S%d B%ld L%lu", &thread, &sequence, &begun, &size), 4)
            << "no piece starts at byte " << at << ": " << text.substr(at, 60);
        // A failed ASSERT leaves the function, so the numbers from the file are in range before
        // they index next and rank_.
        ASSERT_TRUE(thread >= 0 && thread < threads_ && sequence >= 0 && sequence < pieces_) << text.substr(at, 60);
        ASSERT_EQ(sequence, next[thread]) << "thread " << thread << ": a piece missing, twice or out of its order";
        ++next[thread];
        const long rank = rank_[static_cast<size_t>(thread) * pieces_ + sequence];
        ASSERT_NE(rank, kNotBegun) << "a piece in the file that was never traced";
        // Rebuilding the piece from its own four numbers also shows up bytes of another piece
        // mixed into it.
        ASSERT_EQ(text.compare(at, size, OrderPiece(thread, sequence, begun, size)), 0)
            << "thread " << thread << " piece " << sequence << " is not whole";
        if (rank >= 0) placeOfRank[rank] = place;
        begunAndPlace.emplace_back(begun, place);
        at += size;
    }
    // Calls ranked from returnedBefore on may lack a piece; a negative value requires one for
    // every returned call.
    const size_t required = returnedBefore < 0 ? total : std::min<size_t>(total, static_cast<size_t>(returnedBefore));
    for (size_t rank = 0; rank < required; ++rank) ASSERT_GE(placeOfRank[rank], 0) << "a returned call's piece is missing";
    // latest[k]: the furthest place of the calls ranked below k.
    std::vector<long> latest(total + 1, -1);
    // Places 2, 0, 5 for ranks 0 to 2 give latest = -1, 2, 2, 5. A piece with begun = 2 must then
    // lie beyond place 2, so one comparison covers all the calls before it.
    for (size_t k = 0; k < total; ++k) latest[k + 1] = std::max(latest[k], placeOfRank[k]);
    for (const auto& piece : begunAndPlace) {
        ASSERT_LT(latest[piece.first], piece.second)
            << "the piece at place " << piece.second << " comes before a call that returned before it began";
    }
}
