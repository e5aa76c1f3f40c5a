/*
 * Formats each batch into one string, lines_, and writes that string to the output stream and,
 * once Open has succeeded, to the append file. Print runs AddLines for each text, adds the drop
 * line and ends with Write. The bytes may then stay in the stdio buffers until Flush.
 */
#include "tools/cli/listen_printer.h"

#include <cerrno>
#include <vector>

#include "settings/setting_text.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/debug_text_lines.h"

namespace {
// A stdio buffer for each destination: a batch of lines goes out in few writes.
constexpr size_t kWriteBuffer = 64 * 1024;

// A text passes when its sender and the module of its first line do.
bool TextPasses(const ListenFilter& filter, const DebugText& text, const std::string& firstLine) {
    if (filter.pid && *filter.pid != text.pid) return false;
    if (!filter.modules) return true;
    // With a module list set, a text whose first line is not a trace line has no module and is
    // refused; without one it passes.
    std::optional<std::string> module = TraceLineModule(firstLine);
    return module && ModuleListAdmits(filter.modules->c_str(), module->c_str());
}

// "2026-12-24 09:33:52.123 ".
void AppendTime(std::string& to, const QDLocalTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.milliseconds);
    to += text;
}

// "zururedu listen: 37 texts dropped here, the queue of 8192 was full".
std::string DropLine(uint64_t dropped, size_t capacity) {
    return "zururedu listen: " + std::to_string(dropped) + (dropped == 1 ? " text" : " texts") +
           " dropped here, the queue of " + std::to_string(capacity) + " was full\n";
}
}  // namespace

ListenPrinter::ListenPrinter(const ListenOptions& options, size_t queueCapacity, std::FILE* out)
    : options_(options), queueCapacity_(queueCapacity), out_(out) {
    // setvbuf must come before any other operation on a stream, so both streams get their buffer
    // before a line is written here.
    std::setvbuf(out_, nullptr, _IOFBF, kWriteBuffer);
}

void ListenPrinter::Open() {
    if (!options_.output) return;
    // Cleared first, so that a stale errno is not reported as the reason should fopen fail without
    // setting it.
    errno = 0;
    file_.reset(std::fopen(options_.output->c_str(), "a"));
    if (!file_) throw Failure("cannot open " + *options_.output + " to append to it" + SystemReason(errno));
    std::setvbuf(file_.get(), nullptr, _IOFBF, kWriteBuffer);
}

bool ListenPrinter::AddLines(const ReceivedText& received) {
    const std::vector<std::string> lines = DebugTextLines(received.text.text);
    // front() is valid even for an empty text, which still yields one empty line. The sender and
    // module decide for the whole text; grep then picks single lines.
    if (!TextPasses(options_.filter, received.text, lines.front())) return false;
    const std::optional<std::string>& grep = options_.filter.grep;
    bool added = false;
    for (const std::string& line : lines) {
        if (grep && line.find(*grep) == std::string::npos) continue;
        if (options_.time) AppendTime(lines_, received.arrived);
        lines_ += "[" + std::to_string(received.text.pid) + "] ";
        lines_ += line;
        lines_ += '\n';
        added = true;
    }
    return added;
}

bool ListenPrinter::Print(const ReceivedBatch& batch) {
    bool done = false;
    for (const ReceivedText& text : batch.texts) {
        // The order of the tests matters: a text that added no line must not raise printed_. With
        // a count of 2, a filtered text leaves it at 0 and the next two that print end the batch.
        if (AddLines(text) && options_.count && ++printed_ == *options_.count) {
            done = true;
            break;
        }
    }
    // The drops came after the batch's last text, so they are not reported when the count cut the
    // batch short.
    if (!done && batch.droppedAfter != 0) lines_ += DropLine(batch.droppedAfter, queueCapacity_);
    Write();
    return done;
}

void ListenPrinter::Write() {
    std::fwrite(lines_.data(), 1, lines_.size(), out_);
    if (file_ && std::fwrite(lines_.data(), 1, lines_.size(), file_.get()) != lines_.size()) {
        throw Failure("cannot write to " + *options_.output);
    }
    lines_.clear();
}

void ListenPrinter::Flush() {
    std::fflush(out_);
    // Bytes that Write left in the buffer reach the file only now, so a full disk may show here
    // first.
    if (file_ && std::fflush(file_.get()) != 0) throw Failure("cannot write to " + *options_.output);
}
