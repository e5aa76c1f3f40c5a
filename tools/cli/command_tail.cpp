// zururedu tail [--follow] FILE: a trace file and what its process still
// buffers, in call order, read without changing either (the library's live
// look, survival/buffer_view.h). The trace file's first bytes and then the
// buffered pieces make one stream that only grows; --follow prints what of
// it is new, again and again.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_view.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/printable_path.h"
#include "tools/cli/tail_platform.h"

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(200);
constexpr uint32_t kCopyChunk = 65536;

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// Writes bytes [from, to) of the trace file to standard output; returns how
// many it wrote (fewer when the file is shorter now).
uint64_t CopyTraceBytes(const std::string& path, uint64_t from, uint64_t to) {
    QDFileHandle file = QD_NO_FILE;
    if (QDHeldFileOpenToRead(path.c_str(), &file) != QD_OK) return 0;
    static char chunk[kCopyChunk];
    uint64_t at = from;
    while (at < to) {
        const uint32_t want = to - at < kCopyChunk ? static_cast<uint32_t>(to - at) : kCopyChunk;
        uint32_t read = 0;
        if (QDFileReadAt(file, at, chunk, want, &read) != QD_OK || read == 0) break;
        std::fwrite(chunk, 1, read, stdout);
        at += read;
    }
    QDFileClose(file);
    return at - from;
}

// What is said on standard error when a look at the buffer file comes to
// `status` (once, until it changes again); "" for nothing to say.
std::string Note(ViewStatus status, const std::string& path) {
    const std::string buffer = PrintablePath(path + kBufferFileSuffix);
    switch (status) {
        case ViewStatus::kEnded:
            return "the process of " + PrintablePath(path) +
                   " ended without closing it: what follows the file's bytes is from its buffer file"
                   " (zururedu recover writes it in)";
        case ViewStatus::kMalformed:
            return buffer + " is not a buffer file of this version, or damaged: only the trace file is shown";
        case ViewStatus::kUnreadable: return buffer + " cannot be read now: only the trace file is shown";
        case ViewStatus::kNoBuffer:
        case ViewStatus::kLive: break;
    }
    return "";
}

class StreamPrinter {
public:
    explicit StreamPrinter(std::string path) : path_(std::move(path)) {}

    // Prints what of the stream of one look is past what was printed.
    void PrintNew() {
        BufferedView view{};
        const ViewStatus status = ReadBufferedView(path_.c_str(), &view);
        if (status != status_) {
            const std::string note = Note(status, path_);
            if (!note.empty()) std::fprintf(stderr, "zururedu tail: %s\n", note.c_str());
            status_ = status;
        }
        if (printed_ < view.fileBytes) printed_ += CopyTraceBytes(path_, printed_, view.fileBytes);
        if (printed_ >= view.fileBytes && printed_ - view.fileBytes < view.size) {  // the file's part is out
            const uint64_t intoPieces = printed_ - view.fileBytes;
            std::fwrite(view.pieces + intoPieces, 1, static_cast<size_t>(view.size - intoPieces), stdout);
            printed_ = view.fileBytes + view.size;
        }
        FreeBufferedView(&view);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw Failure("cannot write to standard output");
    }

private:
    std::string path_;
    uint64_t printed_ = 0;
    ViewStatus status_ = ViewStatus::kNoBuffer;
};
}  // namespace

int RunTail(const Args& args) {
    Arguments arguments(args, {}, {"--follow"});
    if (arguments.operands().size() != 1) throw UsageError("tail takes one trace file");
    const std::string& path = arguments.operands()[0];
    QDFileHandle file = QD_NO_FILE;
    const QDStatus opened = QDHeldFileOpenToRead(path.c_str(), &file);
    QDFileClose(file);
    if (opened != QD_OK) {
        const std::string reason = SystemStatusText(opened);
        throw Failure("cannot read " + PrintablePath(path) + (reason.empty() ? "" : ": " + reason));
    }

    MakeStandardOutputBinary();
    StreamPrinter printer(path);
    if (!arguments.flag("--follow")) {
        printer.PrintNew();
        return 0;
    }
    CatchInterrupts(&OnInterrupt);
    while (!g_interrupted) {
        printer.PrintNew();
        std::this_thread::sleep_for(kPollInterval);
    }
    return 0;
}
