// zururedu prune --older-than DAYS [--dry-run] [DIRECTORY]: removes the trace
// files last written more than DAYS days ago. Only regular files named as
// trace files directly in the directory go, never through a link, never the
// file of a running process or one whose buffer file awaits recovery.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_view.h"
#include "survival/trace_file_name.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/printable_path.h"
#include "tools/cli/trace_directory_report.h"

namespace {
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr unsigned long kMaxDays = 4294967295ul;  // a 32-bit count on both platforms

// What became of an entry named as a trace file: an old one, or one that
// is skipped whatever its age. The summary counts them by group, in the
// order of kGroups.
enum class Fate { kRemoved, kWouldBeRemoved, kRunning, kAwaitsRecovery, kLink, kDirectory, kOther, kLinked, kFailed };

constexpr char kSkipped[] = "skipped";  // the group of the entries that are never removed

struct FateText {
    const char* said;   // after "<path>: "
    const char* group;  // its words in the summary
};
const FateText kFates[] = {
    {"removed", "removed"},
    {"would be removed", "would be removed"},
    {"left alone: its process is still running", "left alone"},
    {"left alone: its buffer file awaits recovery (run zururedu recover)", "left alone"},
    {"skipped: a symbolic link", kSkipped},
    {"skipped: a directory", kSkipped},
    {"skipped: not a regular file", kSkipped},
    {"skipped: it has more than one hard link", kSkipped},
    {"not removed", "not removed"},
};
static_assert(sizeof kFates / sizeof kFates[0] == static_cast<size_t>(Fate::kFailed) + 1, "a text for each fate");
const char* const kGroups[] = {"removed", "would be removed", "left alone", "not removed", kSkipped};

const FateText& TextOf(Fate fate) { return kFates[static_cast<size_t>(fate)]; }

struct Verdict {
    std::string name;
    Fate fate;
    std::string reason;  // why it was not removed; may be empty
};

using DirHold = std::unique_ptr<QDOpenedDirRecord, void (*)(QDOpenedDir)>;

std::string Counted(uint64_t number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

unsigned long DaysOf(const Arguments& arguments) {
    const std::optional<std::string> text = arguments.option("--older-than");
    if (!text) throw UsageError("prune needs --older-than DAYS");
    const std::optional<unsigned long> days = ParseCount(*text, kMaxDays);
    if (!days) {
        throw UsageError("--older-than takes a whole number of days from 0 to " + std::to_string(kMaxDays) + ", not \"" +
                         *text + "\"");
    }
    return *days;
}

// ": <the system's words for `status`>", or "" when it has none.
std::string Because(QDStatus status) {
    const std::string reason = SystemStatusText(status);
    return reason.empty() ? "" : ": " + reason;
}

DirHold OpenDirectory(const std::string& directory) {
    QDOpenedDir dir = nullptr;
    QDEntryKind found = QDEntryKind::kDirectory;
    const QDStatus status = QDOpenedDirOpen(directory.c_str(), &dir, &found);
    const std::string shown = PrintablePath(directory);
    if (status == QD_OK) return DirHold(dir, &QDOpenedDirClose);
    if (found == QDEntryKind::kLink) {
        throw Failure(shown + " is a symbolic link, which prune does not follow: name the directory it refers to");
    }
    if (found != QDEntryKind::kDirectory) throw Failure(shown + " is not a directory");
    throw Failure("cannot open " + shown + Because(status));
}

bool CollectTraceFileName(const char* name, void* context) {
    if (IsTraceFileName(name)) static_cast<std::vector<std::string>*>(context)->push_back(name);
    return true;
}

// The fate of an entry that is not a regular file of one link: skipped,
// whatever its age; none for a file that may go.
std::optional<Fate> Skipped(const QDEntryInfo& info) {
    switch (info.kind) {
        case QDEntryKind::kLink: return Fate::kLink;
        case QDEntryKind::kDirectory: return Fate::kDirectory;
        case QDEntryKind::kOther: return Fate::kOther;
        case QDEntryKind::kFile: break;
    }
    if (info.links != 1) return Fate::kLinked;  // the library never writes such a file
    return std::nullopt;
}

// The fate of an old regular file: it goes (with `dryRun`, would go) when
// its process has ended and left no buffer file behind.
Fate Judge(QDOpenedDir dir, const std::string& name, const QDEntryInfo& info, bool dryRun, std::string* reason) {
    char path[kBufferPathCapacity];
    if (!QDOpenedDirPathOf(dir, name.c_str(), path, sizeof path)) {
        *reason = "its path is too long";
        return Fate::kFailed;
    }
    switch (BufferStateOf(path)) {
        case BufferState::kLive:
        case BufferState::kLiveWithout: return Fate::kRunning;
        case BufferState::kEnded: return Fate::kAwaitsRecovery;
        case BufferState::kNone: break;
    }
    if (dryRun) return Fate::kWouldBeRemoved;
    const QDStatus removed = QDOpenedDirRemoveFile(dir, name.c_str(), info.identity);
    if (removed == QD_OK) return Fate::kRemoved;
    *reason = removed == QD_E_NOT_FOUND ? "it was replaced or removed meanwhile" : SystemStatusText(removed);
    return Fate::kFailed;
}

bool IsSkip(const Verdict& verdict) { return std::string(TextOf(verdict.fate).group) == kSkipped; }

// "3 trace files older than 30 days: 2 removed, 1 left alone; 2 skipped":
// the groups that happened, the entries skipped whatever their age last.
std::string Summary(const std::vector<Verdict>& verdicts, unsigned long days) {
    const auto skipped = std::count_if(verdicts.begin(), verdicts.end(), IsSkip);
    const uint64_t old = verdicts.size() - static_cast<uint64_t>(skipped);
    const std::string age = " older than " + Counted(days, "day", "days");
    std::string summary = old == 0 ? "no trace files" + age : Counted(old, "trace file", "trace files") + age + ":";
    const char* separator = " ";
    for (const char* group : kGroups) {
        const auto count = std::count_if(verdicts.begin(), verdicts.end(), [&](const Verdict& verdict) {
            return std::string(TextOf(verdict.fate).group) == group;
        });
        if (count == 0) continue;
        summary += (std::string(group) == kSkipped ? "; " : separator) + std::to_string(count) + " " + group;
        separator = ", ";
    }
    return summary;
}
}  // namespace

int RunPrune(const Args& args) {
    Arguments arguments(args, {"--older-than"}, {"--dry-run"});
    if (arguments.operands().size() > 1) throw UsageError("prune takes at most one directory");
    const unsigned long days = DaysOf(arguments);
    const bool dryRun = arguments.flag("--dry-run");
    const std::string directory = arguments.operands().empty() ? TraceDirectoryInForce() : std::string(arguments.operands()[0]);
    const DirHold dir = OpenDirectory(directory);

    std::vector<std::string> names;
    const QDStatus listed = QDOpenedDirList(dir.get(), &CollectTraceFileName, &names);
    if (listed != QD_OK) throw Failure("cannot list " + PrintablePath(directory) + Because(listed));
    std::sort(names.begin(), names.end());  // the order of the processes' first trace calls

    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t oldest = static_cast<int64_t>(days) * kSecondsPerDay;  // the age a kept file may have
    std::vector<Verdict> verdicts;
    for (const std::string& name : names) {
        QDEntryInfo info{};
        const QDStatus looked = QDOpenedDirLook(dir.get(), name.c_str(), &info);
        if (looked == QD_E_NOT_FOUND) continue;  // gone since the listing
        if (looked != QD_OK) {
            verdicts.push_back({name, Fate::kFailed, SystemStatusText(looked)});
            continue;
        }
        if (const std::optional<Fate> skipped = Skipped(info)) {
            verdicts.push_back({name, *skipped, ""});
            continue;
        }
        if (now - info.modified <= oldest) continue;
        Verdict verdict{name, Fate::kFailed, ""};
        verdict.fate = Judge(dir.get(), name, info, dryRun, &verdict.reason);
        verdicts.push_back(verdict);
    }
    if (verdicts.empty()) {
        std::fprintf(stderr, "zururedu prune: no trace files older than %s in %s\n",
                     Counted(days, "day", "days").c_str(), PrintablePath(directory).c_str());
        return 0;
    }
    for (const Verdict& verdict : verdicts) {
        std::string said = TextOf(verdict.fate).said;
        if (!verdict.reason.empty()) said += ": " + verdict.reason;
        std::printf("%s: %s\n", PrintablePath(PathIn(directory, verdict.name)).c_str(), said.c_str());
    }
    std::printf("%s\n", Summary(verdicts, days).c_str());
    const bool failed = std::any_of(verdicts.begin(), verdicts.end(),
                                    [](const Verdict& verdict) { return verdict.fate == Fate::kFailed; });
    return failed ? kExitFailure : 0;
}
