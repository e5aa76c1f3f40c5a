// zururedu log [-n N]: the event log's path and its last lines.
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/event_log_location.h"
#include "tools/cli/printable_path.h"

namespace {
constexpr unsigned long kDefaultLines = 20;
const char kByteOrderMark[] = "\xEF\xBB\xBF";
}  // namespace

int RunLog(const Args& args) {
    Arguments arguments(args, {"-n"});
    if (!arguments.operands().empty()) throw UsageError("log takes no operands");
    unsigned long count = kDefaultLines;
    if (auto n = arguments.option("-n")) {
        auto parsed = ParseCount(*n, 1000000);
        if (!parsed) throw UsageError("-n takes a number of lines");
        count = *parsed;
    }

    EventLogLocation location = FindEventLog();
    std::printf("%s\n", location.file.c_str());
    std::error_code error;
    if (std::filesystem::is_directory(location.file, error)) {
        throw Failure("cannot read " + PrintablePath(location.file) + SystemReason(EISDIR));
    }
    errno = 0;
    std::ifstream file(location.file, std::ios::binary);
    if (!file && errno == ENOENT) {
        std::fprintf(stderr, "zururedu log: no event log yet: nothing has been recorded\n");
        return 0;
    }
    // Another failure (no right to read it or to enter its directory) says
    // nothing about what was recorded.
    if (!file) throw Failure("cannot read " + PrintablePath(location.file) + SystemReason(errno));
    // The file is UTF-8 with a byte order mark and CR LF line ends.
    std::deque<std::string> last;
    std::string line;
    for (bool first = true; std::getline(file, line); first = false) {
        if (first && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        last.push_back(line);
        if (last.size() > count) last.pop_front();
    }
    for (const std::string& kept : last) std::printf("%s\n", kept.c_str());
    return 0;
}
