// Pieces traced through the trace buffer with what it takes to check the
// order of calls: each piece names the count of calls that had returned
// when its own call began, and each call's rank among the returns is kept.
#ifndef ZURUREDU_TEST_SINK_ORDER_LEDGER_H
#define ZURUREDU_TEST_SINK_ORDER_LEDGER_H

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Piece `sequence` of `thread`: "T<thread> S<sequence> B<begun> L<size>\n",
// then filler lines of 'a'..'z', `size` characters in all.
std::string OrderPiece(int thread, int sequence, long begun, size_t size);

class OrderLedger {
public:
    OrderLedger(int threads, int piecesPerThread);

    // Thread `thread`'s call for its piece `sequence` of `size` bytes.
    void trace(int thread, int sequence, size_t size);

    // Checks the file's text: every piece once and whole, one thread's in
    // sequence, and a piece whose call returned before another call began
    // before that call's piece. A call that never returned (its thread was
    // stopped or ended in it) may have left its piece or not; so may the
    // calls from `returnedBefore` (returned()) on: they returned after a stop began.
    void expectInCallOrder(const std::string& text, long returnedBefore = -1) const;

    // The count of calls that have returned so far.
    long returned() const { return returned_.load(std::memory_order_seq_cst); }

private:
    static constexpr long kNotBegun = -1, kNotReturned = -2;
    int threads_;
    int pieces_;
    std::atomic<long> returned_{0};
    std::vector<long> rank_;  // [thread * pieces + sequence]: its place among the returns, or below
};

#endif  // ZURUREDU_TEST_SINK_ORDER_LEDGER_H
