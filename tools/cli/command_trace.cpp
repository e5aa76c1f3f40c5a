// zururedu trace / dump: one trace line or one dump through the real
// library, and on standard error where it went.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/trace_outcome.h"
#include "tools/cli/value_checks.h"
#include "zururedu.h"

namespace {
// Also named in the help texts of trace and dump in command_table.cpp.
const char kDefaultModule[] = "ZURUREDU";
constexpr uint32_t kDefaultLevel = ZURUREDU_LEVEL_INFO;
// 268435456 bytes, well under what uint32_t holds, so the length cast in RunDump loses nothing. A
// limit of 4 GiB or more would break that.
constexpr size_t kMaxDumpFile = 256u * 1024 * 1024;

// The module and level of one output. The same pair goes to the library call and then to Report,
// so the outcome is looked up for what was really sent.
struct Target {
    std::string module = kDefaultModule;
    unsigned level = kDefaultLevel;
};

// An option that was not given leaves the default of Target in place. The level is checked here,
// before anything is traced; the module name is taken as typed.
Target TargetOf(const Arguments& arguments) {
    Target target;
    if (auto module = arguments.option("--module")) target.module = *module;
    if (auto level = arguments.option("--level")) {
        if (!ParseLevelArgument(*level, &target.level)) {
            throw UsageError("\"" + *level + "\" is not a level name or a number from 0 to 99");
        }
    }
    return target;
}

// Prints where the output went; the exit status says whether it went anywhere.
int Report(const char* command, const Target& target, const std::string& what) {
    // The library call's own result is not used: the outcome is looked up afterwards from module
    // and level. Callers therefore trace first and report second.
    TraceOutcome outcome = FindTraceOutcome(target.module.c_str(), target.level);
    if (outcome.traced) {
        std::fprintf(stderr, "zururedu %s: %s to %s\n", command, what.c_str(), outcome.place.c_str());
        return 0;
    }
    std::fprintf(stderr, "zururedu %s: not traced: %s\n", command, outcome.reason.c_str());
    return kExitFailure;
}

// Returns the whole content in memory, or throws; a partly read file is never returned.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::error_code error;
    // With the error_code overload a missing path gives false instead of an exception, so the open
    // below reports it with the system's reason. Directories are refused first because some
    // platforms let a stream open one and fail only at the read.
    if (std::filesystem::is_directory(path, error)) throw Failure(path + " is a directory");
    // Cleared so that a failed open which sets no errno does not report a leftover one.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Failure("cannot open " + path + SystemReason(errno));
    // Read to the end rather than ask for the size: files of /proc and
    // pipes have none.
    std::vector<unsigned char> bytes;
    char chunk[65536];
    // The last, short read sets the fail state but still delivers bytes, hence the gcount test.
    // For 70000 bytes: 65536 are read, then 4464 with a failed read, then 0, which ends the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        // Tested after each chunk, so an endless pipe stops at most one chunk past the limit.
        // Exactly 256 MiB is accepted.
        if (bytes.size() > kMaxDumpFile) throw Failure(path + " is larger than 256 MiB");
    }
    // The end of the file sets only the eof and fail bits; bad means a real read error.
    if (file.bad()) throw Failure("cannot read " + path);
    return bytes;
}
}  // namespace

// The operands become one line of text; the exit status comes from Report, 0 when it was traced.
int RunTrace(const Args& args) {
    Arguments arguments(args, {"--module", "--level"});
    Target target = TargetOf(arguments);
    if (arguments.operands().empty()) throw UsageError("trace needs a text");
    std::string text;
    // Joined by one blank each: the words a b c give "a b c". Emptiness of the text marks the
    // start, so empty words at the front add no blank.
    for (const std::string& word : arguments.operands()) text += (text.empty() ? "" : " ") + word;

    // Passed as an argument of "%s", never as the format: a percent sign in the user's text would
    // otherwise be read as a conversion.
    DebugMessage(target.module.c_str(), target.level, "%s", text.c_str());
    return Report("trace", target, "traced");
}

// Everything that can be refused (options, operand count, unreadable or empty file) throws before
// the library is called, so a failed command dumps nothing.
int RunDump(const Args& args) {
    Arguments arguments(args, {"--module", "--level", "--title"});
    Target target = TargetOf(arguments);
    if (arguments.operands().size() != 1) throw UsageError("dump takes one file");
    const std::string& path = arguments.operands()[0];
    // Without --title the path stands as it was typed, directories included.
    std::string title = arguments.option("--title").value_or(path);
    std::vector<unsigned char> bytes = ReadBytes(path);
    if (bytes.empty()) throw Failure(path + " is empty: nothing to dump");
    uint32_t length = static_cast<uint32_t>(bytes.size());

    debug_dump_buffer(target.module.c_str(), target.level, title.c_str(), bytes.data(), length, 0);
    // Read after the dump, since a process reads its settings at its first trace call; before it,
    // buflen need not hold the configured length.
    const uint32_t shown = DumpBytesShown(length, DConfig.buflen);
    return Report("dump", target,
                  "dumped " + std::to_string(shown) + " of " + std::to_string(length) + " bytes");
}
