#include "tools/cli/listen_run.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "platform/qd_platform.h"

namespace {
// After each batch the printer lets texts gather this long: a burst then
// costs a wake and a write per batch, not per text, and a lone text still
// shows at once.
constexpr std::chrono::milliseconds kGathering(10);

// The printing thread: takes batches from the queue until it is closed and
// drained, --count is reached or a write fails; then asks the listening to stop.
class PrintingThread {
public:
    PrintingThread(ListenQueue& queue, ListenPrinter& printer, ListenStop& stop,
                   const std::function<void()>& beforeBatch)
        : queue_(queue), printer_(printer), stop_(stop), beforeBatch_(beforeBatch) {}
    ~PrintingThread() { Join(); }
    PrintingThread(const PrintingThread&) = delete;
    PrintingThread& operator=(const PrintingThread&) = delete;

    void Start() { thread_ = std::thread([this] { Run(); }); }
    // Closes the queue, waits for the rest to be printed and throws what failed.
    void Finish() {
        Join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void Run() {
        try {
            for (;;) {
                ReceivedBatch batch = queue_.Take();
                if (batch.texts.empty() && batch.droppedAfter == 0) break;
                if (beforeBatch_) beforeBatch_();
                if (printer_.Print(batch)) break;
                if (queue_.Empty()) printer_.Flush();  // a live view stays live
                std::this_thread::sleep_for(kGathering);
            }
            printer_.Flush();
        } catch (...) {
            failure_ = std::current_exception();
        }
        stop_.Request();
    }
    void Join() {
        queue_.Close();
        if (thread_.joinable()) thread_.join();
    }

    ListenQueue& queue_;
    ListenPrinter& printer_;
    ListenStop& stop_;
    const std::function<void()>& beforeBatch_;
    std::thread thread_;
    std::exception_ptr failure_;  // read after the join
};
}  // namespace

int ListenAndPrint(bool global, const ListenOptions& options, const ListenSeams& seams) {
    ListenQueue queue(seams.queueCapacity);
    ListenPrinter printer(options, queue.capacity(), seams.out);
    ListenStop stop;
    PrintingThread printing(queue, printer, stop, seams.beforeBatch);
    ListenHandlers handlers;
    handlers.ready = [&](const std::string& channel) {
        printer.Open();
        std::fprintf(seams.err, "zururedu listen: listening to %s; Ctrl-C ends\n", channel.c_str());
        printing.Start();
    };
    handlers.received = [&](DebugText&& text) {
        ReceivedText received{{}, std::move(text)};
        QDTimeGetLocal(&received.arrived);
        queue.Put(std::move(received));
    };
    const int status = seams.channel(global, stop, handlers);
    printing.Finish();
    return status;
}
