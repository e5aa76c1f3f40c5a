// zururedu prune: which entries of a trace directory go, which stay and what
// is said of each, with a running host, a killed one and things planted
// under trace file names, each case in a trace directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "cli_tool.h"
#include "directory_snapshot.h"
#include "test_env.h"
#include "tests/unit/survival_host.h"

namespace fs = std::filesystem;

namespace {

// Builds trace directories with files of chosen ages, runs `zururedu prune` on them and compares
// its lines, its status and what is left on disk. The expected lines come from the same table that
// plants the entries, so an entry the system cannot make drops out of both. Ages are set by
// changing modification times, always relative to kDays, and have to be set after the last write
// to a file. The largest test runs the tool four times on one directory, and each run starts from
// what the previous one left.
constexpr int kDays = 30;
constexpr long kFewLines = 40;  // lines a host traces before the tool looks
// What the file outside the trace directory holds. The planted hard link and symbolic link both
// lead to it, so finding this text unchanged afterwards shows that prune did not reach through
// either.
const std::string kPrecious = "precious\n";

// Sets the last modification of `path` to `hours` hours more than kDays
// days ago (fewer when negative).
void AgeBy(const std::string& path, int hours) {
    // With hours 1 the file is 24 * 30 + 1 = 721 hours old, with -1 it is 719. The call follows
    // symbolic links, so used on one it would age the file behind it.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * kDays + hours));
}

enum class Plant {
    kFile,       // a file of its own
    kDirectory,  // an empty directory
    kHardLink,   // a second name of a file outside the directory
    kSymlink,    // a symbolic link to a file outside the directory
};

// One planted entry and the words expected from a real run; the words of a dry run are derived
// from them in the test.
struct PlantCase {
    const char* what;
    const char* name;
    Plant plant;
    int hours;         // its age beyond kDays days (files and hard links)
    const char* said;  // after "<path>: "; null: not mentioned
};

// Age, name and kind are each varied while the others would allow removal: the second entry fails
// only by two hours of age, "2024_not_a_trace.TRC" only by its name, the linked file only by its
// second name. The cut name lacks the ending and still counts as a trace file. Entries with null
// are planted too; the exact comparison of the output shows that they are not mentioned.
const PlantCase kPlantCases[] = {
    {"an old trace file", "20240101_120000.000_old_1_COMM.TRC", Plant::kFile, 1, "removed"},
    {"a trace file an hour younger than DAYS", "20240101_120100.000_young_2_COMM.TRC", Plant::kFile, -1, nullptr},
    {"an old trace file whose name was cut", "20240101_120200.000_a-process-name-long-enough-to-lose-its", Plant::kFile,
     1, "removed"},
    {"an old file not named as a trace file", "notes.txt", Plant::kFile, 1, nullptr},
    {"an old file that only ends like a trace file", "2024_not_a_trace.TRC", Plant::kFile, 1, nullptr},
    {"an old buffer file without its trace file", "20240101_120300.000_gone_3_COMM.TRC.buffer", Plant::kFile, 1,
     nullptr},
    {"a directory named as a trace file", "20240101_120400.000_dir_4_COMM.TRC", Plant::kDirectory, 0,
     "skipped: a directory"},
    {"an old second name of a file outside", "20240101_120500.000_linked_5_COMM.TRC", Plant::kHardLink, 1,
     "skipped: it has more than one hard link"},
    {"a symbolic link to a file outside", "20240101_120600.000_link_6_COMM.TRC", Plant::kSymlink, 0,
     "skipped: a symbolic link"},
};

// Plants `c` in `sandbox`; false when the system cannot make it (symbolic
// links under Wine, which makes none).
bool PlantIn(const TraceSandbox& sandbox, const PlantCase& c, const std::string& outside) {
    const std::string path = sandbox.file(c.name);
    std::error_code error;
    // The directory and the symbolic link return before AgeBy, so their `hours` is not used: they
    // are expected to be skipped for their kind although they are new. The hard link is aged, and
    // the file outside with it, since both names share one modification time.
    switch (c.plant) {
        case Plant::kFile: WriteWholeFile(path, c.name); break;
        case Plant::kDirectory: fs::create_directory(path); return true;
        case Plant::kHardLink: fs::create_hard_link(outside, path); break;
        case Plant::kSymlink:
            fs::create_symlink(outside, path, error);
            // The absence of an error is not taken as proof: the entry itself is examined, without
            // following it, and anything but a real link counts as not made.
            return !error && fs::is_symlink(fs::symlink_status(path));
    }
    AgeBy(path, c.hours);
    return true;
}

using Said = std::vector<std::pair<std::string, std::string>>;  // name, what is said of it

// The tool's lines for `said` in name order, then `summary`.
std::vector<std::string> Lines(const TraceSandbox& sandbox, Said said, const std::string& summary) {
    // `said` is a copy, so sorting it leaves the caller's list in its own order, which the erase
    // of the first two entries in the long test relies on.
    std::sort(said.begin(), said.end());
    std::vector<std::string> lines;
    for (const auto& [name, words] : said) lines.push_back(sandbox.dir() + name + ": " + words);
    lines.push_back(summary);
    return lines;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

TEST(CliPrune, RemovesOnlyOldTraceFilesWhoseProcessEndedAndSaysWhatOfEach) {
    TraceSandbox sandbox;
    ScratchDir outsideDir;
    const std::string outside = outsideDir.file("precious");
    WriteWholeFile(outside, kPrecious);
    SurvivalHost running(kFewLines);
    const std::string killed = KilledHost(kFewLines);  // after the running one: its start recovers nothing of it
    // Both hosts' files are made older than the limit, so that age is no reason to keep them and
    // only the process or the buffer file can be.
    AgeBy(running.tracePath(), 1);
    AgeBy(killed, 1);
    const std::string awaits = "left alone: its buffer file awaits recovery (run zururedu recover)";
    const std::string runs = "left alone: its process is still running";

    Said said{{NameOf(running.tracePath()), runs}, {NameOf(killed), awaits}};
    // Copied while it holds just the two hosts, whose words are the same in a dry run; the planted
    // entries are then added to each list in its own wording.
    Said dry = said;
    std::vector<std::string> removed;
    size_t skipped = 0;
    for (const PlantCase& c : kPlantCases) {
        if (!PlantIn(sandbox, c, outside)) continue;  // not made here: nothing said of it
        // An entry without words stays in the directory but in no expected list, so a line about
        // it, or its removal, fails the comparisons below.
        if (!c.said) continue;
        said.emplace_back(c.name, c.said);
        const bool goes = std::string(c.said) == "removed";
        dry.emplace_back(c.name, goes ? "would be removed" : c.said);
        if (goes) removed.push_back(c.name);
        // Three entries are skipped where symbolic links can be made (directory, hard link,
        // symbolic link), otherwise two; the summary has to follow that number.
        skipped += goes ? 0 : 1;
    }
    const std::string skips = "; " + std::to_string(skipped) + " skipped";

    // Taken before the dry run and used again after the real one, so the difference found there
    // covers both runs.
    const Entries before = Snapshot(sandbox.dir());
    const ToolRun dryRun = RunTool({"prune", "--older-than", std::to_string(kDays), "--dry-run"});
    EXPECT_EQ(dryRun.exitCode, 0);
    // The 4 are the two hosts' files and the two removable ones, the old file and the one with the
    // cut name. Skipped entries are counted apart and not among the 4.
    EXPECT_EQ(dryRun.out,
              Lines(sandbox, dry, "4 trace files older than 30 days: 2 would be removed, 2 left alone" + skips));
    EXPECT_EQ(dryRun.err, std::vector<std::string>{});
    EXPECT_EQ(Snapshot(sandbox.dir()), before) << "a dry run changed the directory";

    const ToolRun run = RunTool({"prune", "--older-than", std::to_string(kDays)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Lines(sandbox, said, "4 trace files older than 30 days: 2 removed, 2 left alone" + skips));
    EXPECT_EQ(run.err, std::vector<std::string>{});
    std::sort(removed.begin(), removed.end());
    // The changed names must be exactly the removed ones, which also proves that the unmentioned
    // and skipped entries are still as they were. The list is sorted first because the comparison
    // depends on order.
    EXPECT_EQ(Changed(before, Snapshot(sandbox.dir())), removed);
    EXPECT_EQ(ReadWholeFile(outside), kPrecious);
    EXPECT_TRUE(fs::exists(running.bufferPath()));
    EXPECT_TRUE(fs::exists(killed + ".buffer"));

    // A second run finds the two hosts' files only, so the count falls from 4 to 2 and the part
    // about removed files disappears from the summary.
    const ToolRun again = RunTool({"prune", "--older-than", std::to_string(kDays)});
    EXPECT_EQ(again.exitCode, 0);
    Said left{{NameOf(running.tracePath()), runs}, {NameOf(killed), awaits}};
    for (const auto& [name, words] : said) {
        // rfind with position 0 can match only at the start, so this asks whether the words begin
        // with "skipped".
        if (words.rfind("skipped", 0) == 0) left.emplace_back(name, words);
    }
    EXPECT_EQ(again.out, Lines(sandbox, left, "2 trace files older than 30 days: 2 left alone" + skips));

    // Once the host has ended and the killed one's lines are recovered, both go.
    EXPECT_EQ(running.End(), 0);
    RunTool({"recover"});  // status 1: it leaves the planted buffer file alone
    EXPECT_FALSE(fs::exists(killed + ".buffer"));
    // The end of the host and the recovery may have written to these files and so made them new
    // again; without a second ageing prune could keep them for their age.
    AgeBy(running.tracePath(), 1);
    AgeBy(killed, 1);
    const ToolRun ended = RunTool({"prune", "--older-than", std::to_string(kDays)});
    EXPECT_EQ(ended.exitCode, 0);
    // The first two entries are the hosts, put there when `left` was initialised; they are
    // replaced by their new outcome while the skipped entries stay.
    left.erase(left.begin(), left.begin() + 2);
    left.emplace_back(NameOf(running.tracePath()), "removed");
    left.emplace_back(NameOf(killed), "removed");
    EXPECT_EQ(ended.out, Lines(sandbox, left, "2 trace files older than 30 days: 2 removed" + skips));
    EXPECT_FALSE(fs::exists(running.tracePath()));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(ReadWholeFile(outside), kPrecious);
}

// Takes the buffer file's name away from a live host. The trace file must still be left alone, so
// a missing buffer file may not be read as a sign that the process has ended.
TEST(CliPrune, ARunningProcessWithoutABufferFileKeepsItsFile) {
    TraceSandbox sandbox;
    SurvivalHost host(kFewLines);
    std::error_code error;
    fs::remove(host.bufferPath(), error);  // Linux lets the name go while the process keeps its mapping
    if (error) GTEST_SKIP() << "this system keeps a held file's name: " << error.message();
    AgeBy(host.tracePath(), 1);
    const ToolRun run = RunTool({"prune", "--older-than", std::to_string(kDays)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, (std::vector<std::string>{host.tracePath() + ": left alone: its process is still running",
                                                 "1 trace file older than 30 days: 1 left alone"}));
    EXPECT_TRUE(fs::exists(host.tracePath()));
    EXPECT_EQ(host.End(), 0);
}

TEST(CliPrune, DaysCountWholeDaysFromNowAndNothingOldIsSaidOnStandardError) {
    struct Case {
        const char* days;
        int hours;         // the file's age beyond kDays days
        const char* said;  // null: kept, with the note on standard error
    };
    // In hours: 721 is over 30 days (720) and goes, 719 is not and stays, but 719 is over 29 days
    // (696) and goes. With 0 days the file is 720 - 719 = 1 hour old and goes. 4294967295 days are
    // over 11 million years, far beyond what 64 bits of nanoseconds hold (about 292 years), so the
    // limit must not wrap to a recent time.
    const Case cases[] = {
        {"30", 1, "removed"}, {"30", -1, nullptr}, {"29", -1, "removed"}, {"0", -24 * kDays + 1, "removed"},
        {"4294967295", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.days) + " days, " + std::to_string(c.hours) + " hours past 30 days");
        // A new directory for each case, so a file one case keeps is not counted in the next.
        TraceSandbox sandbox;
        const std::string trace = sandbox.file("20240101_120000.000_host_1_COMM.TRC");
        WriteWholeFile(trace, "line\n");
        AgeBy(trace, c.hours);
        const std::string operand = sandbox.dir().substr(0, sandbox.dir().size() - 1);  // without its separator
        const ToolRun run = RunTool({"prune", "--older-than", c.days, operand});
        EXPECT_EQ(run.exitCode, 0);
        const std::string days = std::string(c.days) + (std::string(c.days) == "1" ? " day" : " days");
        if (c.said) {
            EXPECT_EQ(run.out, (std::vector<std::string>{trace + ": " + c.said,
                                                         "1 trace file older than " + days + ": 1 " + c.said}));
            EXPECT_EQ(run.err, std::vector<std::string>{});
        } else {
            EXPECT_EQ(run.out, std::vector<std::string>{});
            // Finding nothing is no failure: the status is 0, standard output stays empty, and the
            // note repeats the directory as it was typed, without a separator.
            EXPECT_EQ(run.err,
                      std::vector<std::string>{"zururedu prune: no trace files older than " + days + " in " + operand});
        }
        EXPECT_EQ(fs::exists(trace), c.said == nullptr);
    }
}

TEST(CliPrune, RefusesBadDaysAndWhatIsNoDirectory) {
    TraceSandbox sandbox;
    const std::string usage = "usage: zururedu prune --older-than DAYS [--dry-run] [DIRECTORY]";
    const std::string range = "--older-than takes a whole number of days from 0 to 4294967295, not ";
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // There is no default for DAYS, so a missing option is refused even when a directory is given.
    // The two large numbers fail differently: 4294967296 is one above the range, while the longer
    // one does not fit in 64 bits either.
    const Case cases[] = {
        {{"prune"}, "prune needs --older-than DAYS"},
        {{"prune", sandbox.dir()}, "prune needs --older-than DAYS"},
        {{"prune", "--older-than"}, "option --older-than needs a value"},
        {{"prune", "--older-than", "-1"}, range + "\"-1\""},
        {{"prune", "--older-than", "ten"}, range + "\"ten\""},
        {{"prune", "--older-than", "1.5"}, range + "\"1.5\""},
        {{"prune", "--older-than", ""}, range + "\"\""},
        {{"prune", "--older-than", "4294967296"}, range + "\"4294967296\""},
        {{"prune", "--older-than", "99999999999999999999999"}, range + "\"99999999999999999999999\""},
        {{"prune", "--older-than", "1", "--older"}, "unknown option --older"},
        {{"prune", "--older-than", "1", sandbox.dir(), sandbox.dir()}, "prune takes at most one directory"},
    };
    WriteWholeFile(sandbox.file("20240101_120000.000_host_1_COMM.TRC"), "line\n");
    // At 30 days and an hour this file would go under --older-than 1, which several refused
    // commands contain; the equal snapshots afterwards show that they were refused before anything
    // was removed.
    AgeBy(sandbox.file("20240101_120000.000_host_1_COMM.TRC"), 1);
    const Entries before = Snapshot(sandbox.dir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, std::vector<std::string>{});
        EXPECT_EQ(run.err, (std::vector<std::string>{"zururedu prune: " + c.said, usage}));
    }
    EXPECT_EQ(Snapshot(sandbox.dir()), before);

    const std::string file = sandbox.file("20240101_120000.000_host_1_COMM.TRC");
    const ToolRun notDirectory = RunTool({"prune", "--older-than", "1", file});
    // Status 1 and no usage line: the command is well formed, but the operand is not something
    // prune can work on.
    EXPECT_EQ(notDirectory.exitCode, 1);
    EXPECT_EQ(notDirectory.err, std::vector<std::string>{"zururedu prune: " + file + " is not a directory"});

    const std::string link = sandbox.file("link");
    std::error_code error;
    fs::create_directory_symlink(sandbox.dir(), link, error);
    if (!error && fs::is_symlink(fs::symlink_status(link))) {
        // With a separator at its end the path may resolve to the directory behind the link, so
        // looking at it as typed could hide the link. The tool must notice it all the same.
        const ToolRun linked = RunTool({"prune", "--older-than", "1", link + Separator()});
        EXPECT_EQ(linked.exitCode, 1);
        EXPECT_EQ(linked.err, std::vector<std::string>{"zururedu prune: " + link + Separator() +
                                                       " is a symbolic link, which prune does not follow: name the "
                                                       "directory it refers to"});
    }
    EXPECT_TRUE(fs::exists(file));

    // Comes last because it takes away the sandbox's own trace directory setting, which a run
    // without an operand depends on.
    RegistrySandbox::Remove(4, kSettingsKey, "Trace Directory");
    const ToolRun none = RunTool({"prune", "--older-than", "1"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, std::vector<std::string>{"zururedu prune: no trace directory: Trace Directory is not set and "
                                                 "no InstallData is found"});
}

}  // namespace
