// zururedu files: the trace files of the trace directory, newest first.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/trace_directory_report.h"

namespace fs = std::filesystem;

namespace {
struct TraceFileEntry {
    fs::path path;
    fs::file_time_type written;
    std::uintmax_t size;
};

// Trace file names start with the load time: "yyyymmdd_hhmmss.mmm_". The
// rest may be cut, so only that part is looked at.
bool IsTraceFileName(const std::string& name) {
    static const char kPattern[] = "dddddddd_dddddd.ddd_";
    if (name.size() < sizeof kPattern - 1) return false;
    for (size_t i = 0; i < sizeof kPattern - 1; ++i) {
        bool digit = name[i] >= '0' && name[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : name[i] != kPattern[i]) return false;
    }
    return true;
}

// The path with each control character as \xHH (and a backslash of a POSIX
// name as \\), so that one file is one line.
std::string PrintablePath(const std::string& path) {
    std::string out;
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else if (c == '\\' && QD_PATH_SEPARATOR != '\\') {
            out += "\\\\";
        } else {
            out.push_back(c);
        }
    }
    return out;
}
}  // namespace

int RunFiles(const Args& args) {
    Arguments arguments(args, {});
    if (!arguments.operands().empty()) throw UsageError("files takes no operands");
    TraceDirectoryReport directory = DescribeTraceDirectory();
    if (directory.path.empty()) throw Failure("no trace directory: " + directory.source);

    std::error_code error;
    fs::directory_iterator it(directory.path, error);
    if (error) throw Failure("cannot list " + directory.path + ": " + error.message());
    std::vector<TraceFileEntry> files;
    for (const fs::directory_entry& entry : it) {
        if (!entry.is_regular_file(error) || !IsTraceFileName(entry.path().filename().string())) continue;
        files.push_back({entry.path(), entry.last_write_time(error), entry.file_size(error)});
    }
    // Newest first; names (which carry the load time) break ties.
    std::sort(files.begin(), files.end(), [](const TraceFileEntry& a, const TraceFileEntry& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    if (files.empty()) std::fprintf(stderr, "zururedu files: no trace files in %s\n", PrintablePath(directory.path).c_str());
    for (const TraceFileEntry& file : files) {
        std::printf("%12s  %s\n", std::to_string(file.size).c_str(), PrintablePath(file.path.string()).c_str());
    }
    return 0;
}
