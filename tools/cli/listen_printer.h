// The printing side of zururedu listen: the received texts that pass the
// filters, as lines with the sender's process id (and the time of receipt),
// on standard output and appended to a file, a batch at a time.
#ifndef ZURUREDU_CLI_LISTEN_PRINTER_H
#define ZURUREDU_CLI_LISTEN_PRINTER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/cli/listen_queue.h"

struct ListenFilter {
    std::optional<uint32_t> pid;
    std::optional<std::string> modules;  // a module list as Trace Modules takes it
    std::optional<std::string> grep;
};

struct ListenOptions {
    ListenFilter filter;
    bool time = false;               // each line starts with the local time of receipt
    std::optional<uint32_t> count;   // end after this many texts printed a line
    std::optional<std::string> output;  // a file to append the lines to
};

class ListenPrinter {
public:
    // Prints to `out` (standard output in the tool), which it makes fully
    // buffered; `queueCapacity` is named in the line that reports drops.
    ListenPrinter(const ListenOptions& options, size_t queueCapacity, std::FILE* out);

    // Opens the --output file, once the channel is open (not where there is none).
    void Open();
    // Adds the lines of `batch` to both destinations' buffers, then the line
    // that says how many texts were dropped after them. True once --count is
    // reached: the rest of the batch is left out.
    bool Print(const ReceivedBatch& batch);
    // Writes out what is buffered.
    void Flush();

private:
    // Appends the lines of `text` that pass the filters to lines_; false when none did.
    bool AddLines(const ReceivedText& text);
    void Write();

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const ListenOptions& options_;
    const size_t queueCapacity_;
    std::FILE* out_;
    std::unique_ptr<std::FILE, FileCloser> file_;  // the --output file, once open
    std::string lines_;                            // the batch's lines, written at once
    uint32_t printed_ = 0;                         // texts that printed a line
};

#endif  // ZURUREDU_CLI_LISTEN_PRINTER_H
