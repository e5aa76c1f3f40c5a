// zururedu recover [DIRECTORY]: appends what dead processes left in their
// buffer files to their trace files, by the library's own recovery, and
// says what became of each buffer file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_recovery.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/printable_path.h"
#include "tools/cli/trace_directory_report.h"

namespace {
struct Outcome {
    std::string name;  // the buffer file's name in the directory
    RecoveryReport report;
};

// Callback for RecoverTraceDirectory: `context` must point to the std::vector<Outcome> that
// RunRecover passes along with it. Name and report are copied into the vector, so they can be
// sorted and counted once the recovery has returned.
void Collect(const char* name, const RecoveryReport& outcome, void* context) {
    static_cast<std::vector<Outcome>*>(context)->push_back({name, outcome});
}

// "1,234,567".
std::string Grouped(uint64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so the positions still to be visited don't shift: 1234567
    // becomes 1234,567 at 4, then 1,234,567 at 1. Stopping at 3 keeps 123456 from getting a
    // leading comma and `at` from wrapping below zero.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string Counted(uint64_t number, const char* one, const char* many) {
    return Grouped(number) + " " + (number == 1 ? one : many);
}

// "recovered 12 lines and dumps (1,234 bytes) into <trace file>".
std::string Recovered(const std::string& directory, const Outcome& outcome) {
    const RecoveryReport& report = outcome.report;
    // The trace file's name is the buffer file's name without its suffix, so the name must be at
    // least kBufferFileSuffixLength long; for a shorter one the unsigned subtraction would wrap
    // and substr would return the whole name.
    return "recovered " + Counted(report.pieces, "line or dump", "lines and dumps") + " (" +
           Counted(report.bytes, "byte", "bytes") + ") into " +
           PrintablePath(PathIn(directory, outcome.name.substr(0, outcome.name.size() - kBufferFileSuffixLength)));
}

std::string Described(const std::string& directory, const Outcome& outcome) {
    switch (outcome.report.result) {
        case RecoveryResult::kRecovered: return Recovered(directory, outcome);
        case RecoveryResult::kNotRemoved:
            // The lines did reach the trace file, so the counts are given as for a full recovery;
            // the leftover buffer file still makes the command exit with 1.
            return Recovered(directory, outcome) + ", but the buffer file could not be removed";
        case RecoveryResult::kLive: return "left alone: its process is still running";
        case RecoveryResult::kNeverUsed: return "removed: its process ended before using it";
        case RecoveryResult::kMalformed: return "left alone: not a buffer file of this version, or damaged";
        case RecoveryResult::kNoTraceFile: return "left alone: its trace file is gone or replaced";
        case RecoveryResult::kNotOpened:
            return "left alone: cannot be opened (another user's, or not a regular file)";
        case RecoveryResult::kFailed: return "failed halfway: run zururedu recover again";
    }
    // Reached only for a result that no case names; the entry would then be printed with nothing
    // after its path.
    return "";
}

// Every outcome in the summary's words, in its order; `fine`: the command
// may still end with status 0.
struct Kind {
    const char* words;
    bool fine;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    bool (*is)(RecoveryResult result);
};
// Each result that Described names matches exactly one row, so the counts add up to the total. A
// result without a row would be in the total but in no group, and would not affect the exit
// status.
const Kind kKinds[] = {
    {"recovered", true, [](RecoveryResult r) { return r == RecoveryResult::kRecovered; }},
    {"recovered but not removed", false, [](RecoveryResult r) { return r == RecoveryResult::kNotRemoved; }},
    {"removed unused", true, [](RecoveryResult r) { return r == RecoveryResult::kNeverUsed; }},
    {"still in use", true, [](RecoveryResult r) { return r == RecoveryResult::kLive; }},
    {"left alone", false,
     [](RecoveryResult r) {
         return r == RecoveryResult::kMalformed || r == RecoveryResult::kNoTraceFile || r == RecoveryResult::kNotOpened;
     }},
    {"failed", false, [](RecoveryResult r) { return r == RecoveryResult::kFailed; }},
};

// "3 buffer files: 1 recovered, 1 still in use, 1 left alone", the kinds
// that happened; `fine` is cleared when one of them is not.
std::string Summary(const std::vector<Outcome>& outcomes, bool* fine) {
    // `*fine` is only ever cleared here, so the caller must set it to true first.
    std::string summary = Counted(outcomes.size(), "buffer file", "buffer files") + ":";
    const char* separator = " ";
    for (const Kind& kind : kKinds) {
        const auto count = std::count_if(outcomes.begin(), outcomes.end(),
                                         [&](const Outcome& outcome) { return kind.is(outcome.report.result); });
        if (count == 0) continue;
        summary += separator + Grouped(static_cast<uint64_t>(count)) + " " + kind.words;
        separator = ", ";
        if (!kind.fine) *fine = false;
    }
    return summary;
}
}  // namespace

int RunRecover(const Args& args) {
    Arguments arguments(args, {});
    if (arguments.operands().size() > 1) throw UsageError("recover takes at most one directory");
    const std::string directory = arguments.operands().empty() ? TraceDirectoryInForce() : std::string(arguments.operands()[0]);
    std::error_code error;
    // Opened only to find out whether the directory can be listed; its entries are not read.
    // Without this check, a directory that yields no outcomes because it cannot be read would be
    // reported as having no buffer files, with status 0.
    std::filesystem::directory_iterator listable(directory, error);
    if (error) throw Failure("cannot list " + PrintablePath(directory) + ": " + error.message());

    std::vector<Outcome> outcomes;
    RecoverTraceDirectory(directory.c_str(), &Collect, &outcomes);
    // Nothing to recover counts as success, and the note goes to standard error so that standard
    // output stays empty.
    if (outcomes.empty()) {
        std::fprintf(stderr, "zururedu recover: no buffer files in %s\n", PrintablePath(directory).c_str());
        return 0;
    }
    // In name order, which is the order of the processes' first trace calls.
    std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.name < b.name; });
    for (const Outcome& outcome : outcomes) {
        std::printf("%s: %s\n", PrintablePath(PathIn(directory, outcome.name)).c_str(),
                    Described(directory, outcome).c_str());
    }
    bool fine = true;
    std::printf("%s\n", Summary(outcomes, &fine).c_str());
    // One recovered and one still in use give 0; a single entry left alone, failed or not removed
    // turns the whole run into 1, even if the others were recovered.
    return fine ? 0 : kExitFailure;
}
