// zururedu files: the trace files of the trace directory, newest first, each
// marked when its buffer file says its process runs or ended without closing it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "survival/buffer_view.h"
#include "survival/trace_file_name.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/event_log_location.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/printable_path.h"
#include "tools/cli/trace_directory_report.h"

namespace fs = std::filesystem;

namespace {
struct TraceFileEntry {
    fs::path path;
    fs::file_time_type written;
    std::uintmax_t size;
};

// What a trace file's buffer file says of its process: "" when it ended
// and closed the file.
const char* BufferMark(const fs::path& path) {
    switch (BufferStateOf(path.string().c_str())) {
        case BufferState::kLive: return "  [running]";
        case BufferState::kLiveWithout: return "  [running without a buffer file]";
        case BufferState::kEnded: return "  [not closed: run zururedu recover]";
        case BufferState::kNone: break;
    }
    return "";
}
// The lnav command that reads the trace files and the event log as one
// timeline (the package installs lnav's formats for both); lnav expands the
// quoted pattern itself, so that it picks up trace files made later.
std::string LnavCommand(const std::string& traceDirectory) {
    std::string directory = traceDirectory;
    while (directory.size() > 1 && QDIsPathSeparatorW(static_cast<unsigned char>(directory.back()))) directory.pop_back();
    std::string command = "lnav " + ShellWord(directory + QD_PATH_SEPARATOR + "*.TRC");
    const EventLogLocation log = FindEventLog();
    std::error_code error;
    if (!log.file.empty() && fs::is_regular_file(log.file, error)) command += " " + ShellWord(log.file);
    return command;
}
}  // namespace

int RunFiles(const Args& args) {
    Arguments arguments(args, {});
    if (!arguments.operands().empty()) throw UsageError("files takes no operands");
    const std::string directory = TraceDirectoryInForce();

    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error) throw Failure("cannot list " + directory + ": " + error.message());
    std::vector<TraceFileEntry> files;
    for (const fs::directory_entry& entry : it) {
        if (!entry.is_regular_file(error) || !IsTraceFileName(entry.path().filename().string().c_str())) continue;
        files.push_back({entry.path(), entry.last_write_time(error), entry.file_size(error)});
    }
    // Newest first; names (which carry the load time) break ties.
    std::sort(files.begin(), files.end(), [](const TraceFileEntry& a, const TraceFileEntry& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    if (files.empty()) std::fprintf(stderr, "zururedu files: no trace files in %s\n", PrintablePath(directory).c_str());
    for (const TraceFileEntry& file : files) {
        std::printf("%12s  %s%s\n", std::to_string(file.size).c_str(), PrintablePath(file.path.string()).c_str(),
                    BufferMark(file.path));
    }
    if (!files.empty()) {
        std::fprintf(stderr, "zururedu files: one timeline in lnav: %s\n", PrintablePath(LnavCommand(directory)).c_str());
    }
    return 0;
}
