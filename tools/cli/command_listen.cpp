// zururedu listen: the texts of the debugger channel, live, with the sender's
// process id, filtered, on standard output and appended to a file.
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "settings/setting_text.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/debug_channel.h"
#include "tools/cli/debug_text_lines.h"

namespace {
struct Filter {
    std::optional<uint32_t> pid;
    std::optional<std::string> modules;  // a module list as Trace Modules takes it
    std::optional<std::string> grep;
};

// A text passes when its sender and the module of its first line do; then
// its lines that hold the --grep text are printed.
bool TextPasses(const Filter& filter, const DebugText& text, const std::string& firstLine) {
    if (filter.pid && *filter.pid != text.pid) return false;
    if (!filter.modules) return true;
    std::optional<std::string> module = TraceLineModule(firstLine);
    return module && ModuleListAdmits(filter.modules->c_str(), module->c_str());
}

// "2026-12-24 09:33:52.123 ": the local time of arrival.
std::string ArrivalTime() {
    QDLocalTime now{};
    QDTimeGetLocal(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.year, now.month, now.day,
                  now.hour, now.minute, now.second, now.milliseconds);
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class Printer {
public:
    explicit Printer(const Arguments& arguments)
        : time_(arguments.flag("--time")), path_(arguments.option("--output")) {}

    // Opens the --output file, once the channel is open (not where there is none).
    void Open() {
        if (!path_) return;
        errno = 0;
        file_.reset(std::fopen(path_->c_str(), "a"));
        if (!file_) throw Failure("cannot open " + *path_ + " to append to it" + SystemReason(errno));
    }

    // Prints the lines of `text` that hold `grep` (all without it); false
    // when none did.
    bool Print(const DebugText& text, const std::vector<std::string>& lines, const std::optional<std::string>& grep) {
        const std::string prefix = (time_ ? ArrivalTime() : "") + "[" + std::to_string(text.pid) + "] ";
        bool printed = false;
        for (const std::string& line : lines) {
            if (grep && line.find(*grep) == std::string::npos) continue;
            const std::string whole = prefix + line + "\n";
            std::fputs(whole.c_str(), stdout);
            if (file_) std::fputs(whole.c_str(), file_.get());
            printed = true;
        }
        std::fflush(stdout);
        if (file_ && std::fflush(file_.get()) != 0) throw Failure("cannot write to " + *path_);
        return printed;
    }

private:
    bool time_;
    std::optional<std::string> path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// The 32-bit number option `name` from `min`; nullopt when it is not given.
std::optional<uint32_t> NumberOption(const Arguments& arguments, const char* name, uint32_t min, const char* what) {
    auto text = arguments.option(name);
    if (!text) return std::nullopt;
    auto value = ParseCount(*text, std::numeric_limits<uint32_t>::max());
    if (!value || *value < min) throw UsageError(std::string(name) + " takes " + what);
    return static_cast<uint32_t>(*value);
}
}  // namespace

int RunListen(const Args& args) {
    Arguments arguments(args, {"--pid", "--module", "--grep", "--output", "--count"}, {"--time", "--global"});
    if (!arguments.operands().empty()) throw UsageError("listen takes no operands");
    Filter filter;
    filter.pid = NumberOption(arguments, "--pid", 0, "a process id");
    filter.modules = arguments.option("--module");
    filter.grep = arguments.option("--grep");
    const std::optional<uint32_t> count = NumberOption(arguments, "--count", 1, "a number of texts from 1");
    Printer printer(arguments);

    uint32_t printed = 0;
    ListenHandlers handlers;
    handlers.ready = [&](const std::string& channel) {
        printer.Open();
        std::fprintf(stderr, "zururedu listen: listening to %s; Ctrl-C ends\n", channel.c_str());
    };
    handlers.received = [&](const DebugText& text) {
        std::vector<std::string> lines = DebugTextLines(text.text);
        if (!TextPasses(filter, text, lines.front())) return true;
        if (printer.Print(text, lines, filter.grep)) ++printed;
        return !count || printed < *count;
    };
    return ListenToDebugChannel(arguments.flag("--global"), handlers);
}
