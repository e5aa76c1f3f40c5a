// zururedu recover, files and tail with the buffer files of real processes:
// survival_hold_host traces known lines (survival_lines.h) and is killed,
// or runs on while the tool looks, each case in a trace directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "cli_tool.h"
#include "directory_snapshot.h"
#include "registry_sandbox.h"
#include "survival/buffer_file.h"
#include "test_env.h"
#include "tests/hosts/survival_lines.h"
#include "tests/unit/live_child.h"
#include "tests/unit/survival_host.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

constexpr long kFewLines = 40;        // far less than a 64 KiB block: all of them stay in the buffer
constexpr long kManyLines = 1500;     // more than two blocks: the file holds some, the buffer the rest

// "1,234,567", grouped by the C++ library's number punctuation.
struct Thousands : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // A grouping of one element holds for each further group too, so 1234567 becomes "1,234,567"
    // and 40 stays "40".
    std::string do_grouping() const override { return "\3"; }
};
std::string Grouped(uint64_t number) {
    std::ostringstream text;
    // The locale takes ownership of the Thousands facet and deletes it with its last copy, so
    // there is no delete here. It is set on this stream alone; the global locale, and with it
    // other number output, stays as it was.
    text.imbue(std::locale(std::locale::classic(), new Thousands));
    text << number;
    return text.str();
}

// "module|message" of each line of trace file bytes; "?line" for a line
// that is not a trace line.
std::vector<std::string> Bodies(const std::string& bytes) {
    std::vector<std::string> bodies;
    for (const std::string& line : TraceFileLines(bytes)) {
        // Only the module column and the text are kept, since the other header fields differ from
        // run to run. No expected body starts with "?", so a torn or foreign line shows up as a
        // mismatch rather than being skipped.
        std::smatch m;
        bodies.push_back(std::regex_match(line, m, kTraceLineHeader) ? m[3].str() + "|" + m[4].str() : "?" + line);
    }
    return bodies;
}

// What the host's trace file holds after its first `lines` lines: its
// banner, then the lines in order, each once.
std::vector<std::string> ExpectedBodies(const std::string& tracePath, long lines) {
    // The load time takes 20 characters: "20240101_120000.000_" is 8 + 1 + 6 + 1 + 3 + 1.
    std::string process = fs::path(tracePath).filename().string().substr(20);  // after the load time
    // "_COMM.TRC" has 9 characters, so the search runs backwards from the last digit of the
    // process id and stops at the underscore before the id. With "host_1_COMM.TRC" it starts at
    // index 5, finds index 4 and leaves "host". Searching from the back keeps underscores that
    // belong to the process name.
    process = process.substr(0, process.rfind('_', process.size() - 10));      // before "_<pid>_COMM.TRC"
    // The module column is exactly 14 wide: a shorter name is padded, a longer one cut, while the
    // banner's text carries the name whole. "survival_hold_host" thus stands as "survival_hold_"
    // in the column.
    std::vector<std::string> bodies{(process + std::string(14, ' ')).substr(0, 14) + "|------ " + process +
                                    " Inited ZURUREDU DConfig level=10  buflen=32  filename=" + tracePath + " ------"};
    const std::string module = (std::string(kSurvivalModule) + std::string(14, ' ')).substr(0, 14);
    // The same SurvivalLine numbering from 0 is expected however the lines reached the file, so a
    // lost, doubled or reordered line breaks the comparison.
    for (long i = 0; i < lines; ++i) bodies.push_back(module + "|" + SurvivalLine(i));
    return bodies;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

struct ToolBytes {
    int exitCode;
    std::string out;  // standard output byte for byte
    std::string err;  // its text, lines ending in "\n"
};

// The tool's run with its standard output as bytes.
ToolBytes RunToolBytes(const std::vector<std::string>& args) {
    LiveChild tool("zururedu", args);
    // Wait below returns only for a process that has ended, so a tool that hangs is reported and
    // killed first. The test then fails instead of blocking the whole run.
    if (!tool.WaitForEnd(kDeadlineSeconds)) {
        ADD_FAILURE() << "the tool did not end";
        tool.Kill();
    }
    const int status = tool.Wait();
    // Standard output is passed on raw, because the tail tests compare it with a trace file
    // including its line ends and NUL bytes.
    return {status, tool.out(), Text(tool.err())};
}

// "<buffer path>: recovered ..." for a trace file that grew from `before` to `after`.
std::string RecoveredLine(const std::string& tracePath, const std::string& before, const std::string& after) {
    // Both numbers come from the growth of the trace file, not from what the tool says, so the
    // report is checked against what was really written. The sizes are unsigned: `after` has to be
    // at least as long as `before`.
    return tracePath + ".buffer: recovered " + Grouped(LineEnds(after) - LineEnds(before)) + " lines and dumps (" +
           Grouped(after.size() - before.size()) + " bytes) into " + tracePath;
}

// ---- recover ------------------------------------------------------------

// One buffer file in a directory of its own.
struct Made {
    // What a case's make function hands to the test. It can only be moved, because it owns the
    // host; a null host means that no process is running for this buffer file.
    std::string buffer;          // its path
    std::string trace;           // the host's trace file, when there is a host
    long lines = 0;              // the lines that host traced
    std::unique_ptr<SurvivalHost> host;  // the host, when it runs on
};

Made Killed(long lines) {
    Made made;
    made.trace = KilledHost(lines);
    // The buffer file lies beside its trace file, under the same name with ".buffer" added.
    made.buffer = made.trace + ".buffer";
    made.lines = lines;
    return made;
}

Made Planted(const TraceSandbox& sandbox, const std::string& name, const std::string& bytes) {
    Made made;
    // trace stays empty and lines stays 0, so this suits only cases that give a `said` text: the
    // branch for recovered files looks the trace file up in the snapshot and would throw.
    made.buffer = sandbox.file(name);
    WriteWholeFile(made.buffer, bytes);
    return made;
}

// What recover must do with it.
struct RecoverCase {
    // make is a plain function pointer, so the lambdas in the table capture nothing; whatever the
    // test needs later has to travel in the Made they return.
    const char* what;
    Made (*make)(const TraceSandbox& sandbox);
    const char* said;  // after "<buffer path>: "; null: recovered into the trace file
    const char* summary;
    int exitCode;
    bool removed;  // the buffer file is gone afterwards; else it is as it was
};

// Each case has exactly one buffer file, hence the summaries that start with "1 buffer file". The
// exit code is 1 where a file is left alone with its lines unrecovered, and 0 where it was
// recovered, removed unused or is still in use by a running process.
const RecoverCase kRecoverCases[] = {
    {"a killed host's lines, all in the buffer", [](const TraceSandbox&) { return Killed(kFewLines); }, nullptr,
     "1 buffer file: 1 recovered", 0, true},
    {"a killed host's lines past two blocks", [](const TraceSandbox&) { return Killed(kManyLines); }, nullptr,
     "1 buffer file: 1 recovered", 0, true},
    {"a running host's buffer file",
     [](const TraceSandbox&) {
         Made made;
         // The host is kept in the Made and not in a local variable, so that it is still running
         // when the tool looks at its buffer file.
         made.host = std::make_unique<SurvivalHost>(kFewLines);
         made.buffer = made.host->bufferPath();
         made.trace = made.host->tracePath();
         made.lines = kFewLines;
         return made;
     },
     "left alone: its process is still running", "1 buffer file: 1 still in use", 0, false},
    {"a buffer file made but never used",
     [](const TraceSandbox& sandbox) {
         // A file of the full size with nothing but zero bytes stands for one whose process ended
         // before it wrote anything into it.
         return Planted(sandbox, "20240101_120000.000_gone_1_COMM.TRC.buffer", std::string(kBufferFileSize, '\0'));
     },
     "removed: its process ended before using it", "1 buffer file: 1 removed unused", 0, true},
    {"garbage under a buffer file's name",
     [](const TraceSandbox& sandbox) {
         return Planted(sandbox, "20240101_120000.000_junk_2_COMM.TRC.buffer", std::string(5000, 'g'));
     },
     "left alone: not a buffer file of this version, or damaged", "1 buffer file: 1 left alone", 1, false},
    {"a killed host's buffer file of another version",
     [](const TraceSandbox&) {
         Made made = Killed(kFewLines);
         std::string bytes = ReadWholeFile(made.buffer);
         // XOR with a nonzero value changes the byte whatever the current version is, so the case
         // keeps working when the version number moves on. The rest of the file stays a real
         // buffer file, which leaves the version as the only reason to refuse it.
         bytes[offsetof(BufferFileHeader, version)] ^= 0x7F;
         WriteWholeFile(made.buffer, bytes);
         return made;
     },
     "left alone: not a buffer file of this version, or damaged", "1 buffer file: 1 left alone", 1, false},
    {"a killed host whose trace file is gone",
     [](const TraceSandbox&) {
         Made made = Killed(kFewLines);
         // The expected list of changes is empty here, so recover must not create the trace file
         // anew from the buffered lines either.
         fs::remove(made.trace);
         return made;
     },
     "left alone: its trace file is gone or replaced", "1 buffer file: 1 left alone", 1, false},
    {"a killed host whose trace file was replaced",
     [](const TraceSandbox&) {
         Made made = Killed(kFewLines);
         fs::rename(made.trace, made.trace + ".old");  // kept: the new file cannot reuse its inode
         // The name is right but the file behind it is another one, so a check of the name alone
         // would append the lines to a stranger's file. The renamed original is in the snapshot as
         // well and must also stay untouched.
         WriteWholeFile(made.trace, "another file\n");
         return made;
     },
     "left alone: its trace file is gone or replaced", "1 buffer file: 1 left alone", 1, false},
    {"a directory under a buffer file's name",
     [](const TraceSandbox& sandbox) {
         Made made;
         made.buffer = sandbox.file("20240101_120000.000_dir_3_COMM.TRC.buffer");
         fs::create_directory(made.buffer);
         return made;
     },
     "left alone: cannot be opened (another user's, or not a regular file)", "1 buffer file: 1 left alone", 1, false},
};

TEST(CliRecover, SaysWhatBecameOfEachBufferFileAndRecoversEachOnce) {
    for (const RecoverCase& c : kRecoverCases) {
        SCOPED_TRACE(c.what);
        // The sandbox has to exist before make runs, since the hosts are not told a directory and
        // trace where its settings say. It is declared before `made`, so a host still held there
        // is destroyed before the sandbox is.
        TraceSandbox sandbox;
        Made made = c.make(sandbox);
        // Taken after make, so that the setup's own writes and deletions do not count and each
        // difference found later comes from the tool.
        const Entries before = Snapshot(sandbox.dir());
        const std::string trace = NameOf(made.trace);

        const ToolRun run = RunTool({"recover"});
        const Entries after = Snapshot(sandbox.dir());
        std::vector<std::string> changed;  // the buffer file when it went, the trace file when it grew
        if (c.removed) changed.push_back(NameOf(made.buffer));
        std::string said = made.buffer + ": " + (c.said ? c.said : "");
        if (!c.said) {  // the trace file grew by the buffered lines, each once
            // A trace file that vanished reads as empty, so the case fails in the comparisons
            // below instead of throwing out of the loop.
            const std::string grown = after.count(trace) ? after.at(trace) : "";
            said = RecoveredLine(made.trace, before.at(trace), grown);
            EXPECT_EQ(Bodies(grown), ExpectedBodies(made.trace, made.lines));
            changed.push_back(trace);
            // The names are compared in sorted order, but the buffer file was added first, and
            // "x.TRC" sorts before "x.TRC.buffer".
            std::sort(changed.begin(), changed.end());
        }
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, (std::vector<std::string>{said, c.summary}));
        EXPECT_EQ(run.err, std::vector<std::string>{});
        EXPECT_EQ(Changed(before, after), changed);

        if (made.host) {  // nothing of the running host's was written for it
            // The clean end writes the host's buffered lines itself. Had recover already appended
            // them, they would now stand in the file twice and the next comparison would fail.
            EXPECT_EQ(made.host->End(), 0);
            EXPECT_EQ(Bodies(ReadWholeFile(made.trace)), ExpectedBodies(made.trace, made.lines));
        } else if (!c.said) {  // a second recovery finds nothing to do
            // This shows that the buffer file's removal is what prevents a second append: with it
            // gone, the tool only prints a note on standard error, still exits with 0 and leaves
            // the directory as it is.
            const ToolRun again = RunTool({"recover"});
            EXPECT_EQ(again.exitCode, 0);
            EXPECT_EQ(again.out, std::vector<std::string>{});
            EXPECT_EQ(again.err, std::vector<std::string>{"zururedu recover: no buffer files in " + sandbox.dir()});
            EXPECT_EQ(Changed(after, Snapshot(sandbox.dir())), std::vector<std::string>{});
        }
    }
}

TEST(CliRecover, TakesADirectoryAndSaysEachBufferFileInNameOrder) {
    TraceSandbox sandbox;
    const std::string trace = KilledHost(kFewLines);
    // The two planted names lie on either side of the host's, which begins with the time it was
    // loaded: one from 2024, one from 2099. The recovered file must therefore be reported between
    // them, whatever order the file system lists them in.
    const std::string junk = sandbox.file("20240101_000000.000_junk_1_COMM.TRC.buffer");
    const std::string dir = sandbox.file("20991231_000000.000_dir_2_COMM.TRC.buffer");
    WriteWholeFile(junk, "junk");
    fs::create_directory(dir);
    // The host needed this setting to find the sandbox, so it can go only after KilledHost has
    // returned.
    RegistrySandbox::Remove(4, kSettingsKey, "Trace Directory");  // only the operand says where
    const std::string traceBefore = ReadWholeFile(trace);

    // The tool has to put the separator back itself, because the paths expected below are those of
    // sandbox.file().
    const std::string operand = sandbox.dir().substr(0, sandbox.dir().size() - 1);  // without its separator
    const ToolRun run = RunTool({"recover", operand});
    const std::string traceAfter = ReadWholeFile(trace);
    // One recovery does not outweigh the two files left alone: the exit code is 1 although the
    // lines were saved.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, (std::vector<std::string>{
                           junk + ": left alone: not a buffer file of this version, or damaged",
                           RecoveredLine(trace, traceBefore, traceAfter),
                           dir + ": left alone: cannot be opened (another user's, or not a regular file)",
                           "3 buffer files: 1 recovered, 2 left alone",
                       }));
    EXPECT_EQ(run.err, std::vector<std::string>{});
    EXPECT_EQ(Bodies(traceAfter), ExpectedBodies(trace, kFewLines));

    // The files left alone are still there and are reported again, while the recovered one is gone
    // from the list and its trace file does not grow a second time.
    const ToolRun again = RunTool({"recover", operand});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.out, (std::vector<std::string>{
                             junk + ": left alone: not a buffer file of this version, or damaged",
                             dir + ": left alone: cannot be opened (another user's, or not a regular file)",
                             "2 buffer files: 2 left alone",
                         }));
    EXPECT_EQ(ReadWholeFile(trace), traceAfter);

    // With neither an operand nor the setting there is no directory to search, which is a failure
    // and not an empty result.
    const ToolRun noDirectory = RunTool({"recover"});
    EXPECT_EQ(noDirectory.exitCode, 1);
    EXPECT_EQ(noDirectory.err, std::vector<std::string>{"zururedu recover: no trace directory: Trace Directory is not "
                                                        "set and no InstallData is found"});
}

TEST(CliRecover, RefusesWhatIsNoDirectoryAndASecondOperand) {
    TraceSandbox sandbox;
    const std::string missing = sandbox.file("missing");
    std::error_code error;
    // The overload with an error code does not throw. It meets the same failure as the tool, so
    // the expected text fits each platform and language.
    fs::directory_iterator(missing, error);  // the C++ library's words for it
    const ToolRun none = RunTool({"recover", missing});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, std::vector<std::string>{});
    EXPECT_EQ(none.err, std::vector<std::string>{"zururedu recover: cannot list " + missing + ": " + error.message()});

    // Both operands are good directories, so only their number can be the reason. Wrong usage
    // exits with 2, a failed run with 1.
    const ToolRun two = RunTool({"recover", sandbox.dir(), sandbox.dir()});
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_EQ(two.err, (std::vector<std::string>{"zururedu recover: recover takes at most one directory",
                                                 "usage: zururedu recover [DIRECTORY]"}));
}

// ---- files --------------------------------------------------------------

// A line of zururedu files: the size in 12 columns, the path, the mark.
std::string FilesLine(const std::string& path, const std::string& mark) {
    // The size is read when this is called, so the file must not change between the tool's run and
    // this call. It may have at most 12 digits, as the padding is an unsigned difference: "1234"
    // gets 8 spaces.
    const std::string size = std::to_string(fs::file_size(path));
    return std::string(12 - size.size(), ' ') + size + "  " + path + mark;
}

TEST(CliFilesMarks, ARunningProcessAKilledOneAndOneRecoveredNeverTheBufferFile) {
    TraceSandbox sandbox;
    SurvivalHost host(kFewLines);
    // Without this check the test could pass with no buffer file at all, and the single line
    // expected below would not show that the tool leaves it out.
    ASSERT_TRUE(fs::exists(host.bufferPath()));
    const ToolRun running = RunTool({"files"});
    EXPECT_EQ(running.exitCode, 0);
    EXPECT_EQ(running.out, std::vector<std::string>{FilesLine(host.tracePath(), "  [running]")});

    // The same file is listed three times and only its process and buffer file change, so the mark
    // must come from their state and not from the trace file's name.
    host.Kill();
    const ToolRun killed = RunTool({"files"});
    EXPECT_EQ(killed.out,
              std::vector<std::string>{FilesLine(host.tracePath(), "  [not closed: run zururedu recover]")});

    EXPECT_EQ(RunTool({"recover"}).exitCode, 0);
    const ToolRun recovered = RunTool({"files"});
    EXPECT_EQ(recovered.out, std::vector<std::string>{FilesLine(host.tracePath(), "")});
}

TEST(CliFilesMarks, ARunningProcessWithoutABufferFile) {
    TraceSandbox sandbox;
    SurvivalHost host(kFewLines);
    std::error_code error;
    fs::remove(host.bufferPath(), error);  // Linux lets the name go while the process keeps its mapping
    if (error) GTEST_SKIP() << "this system keeps a held file's name: " << error.message();
    const ToolRun run = RunTool({"files"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{FilesLine(host.tracePath(), "  [running without a buffer file]")});
    // Losing the name does not hurt the host: it still ends cleanly, and after that the file
    // carries no mark.
    EXPECT_EQ(host.End(), 0);
    EXPECT_EQ(RunTool({"files"}).out, std::vector<std::string>{FilesLine(host.tracePath(), "")});
}

// ---- tail ---------------------------------------------------------------

TEST(CliTail, ARunningHostsFileWithItsBufferedLinesChangingNothing) {
    // The smaller count leaves every line to be read from the buffer; the larger one makes tail
    // join blocks already in the file with the rest in the buffer, without a gap or an overlap.
    for (long lines : {kFewLines, kManyLines}) {
        SCOPED_TRACE(lines);
        TraceSandbox sandbox;
        SurvivalHost host(lines);
        const Entries before = Snapshot(sandbox.dir());
        const ToolBytes tail = RunToolBytes({"tail", host.tracePath()});
        // Checked before the host ends, because its end writes the buffered lines and changes the
        // directory.
        EXPECT_EQ(Changed(before, Snapshot(sandbox.dir())), std::vector<std::string>{});
        EXPECT_EQ(tail.exitCode, 0);
        EXPECT_EQ(tail.err, "");
        EXPECT_EQ(Bodies(tail.out), ExpectedBodies(host.tracePath(), lines));
        EXPECT_EQ(host.End(), 0);
        EXPECT_EQ(tail.out, ReadWholeFile(host.tracePath()));  // what the clean end wrote, byte for byte
    }
}

TEST(CliTail, AKilledHostsFileWithWhatARecoveryWouldAdd) {
    TraceSandbox sandbox;
    // The larger count puts the seam between the file's bytes and the buffer's in the middle of
    // the output.
    const std::string trace = KilledHost(kManyLines);
    const Entries before = Snapshot(sandbox.dir());
    const ToolBytes tail = RunToolBytes({"tail", trace});
    EXPECT_EQ(Changed(before, Snapshot(sandbox.dir())), std::vector<std::string>{});
    EXPECT_EQ(tail.exitCode, 0);
    // The note goes to standard error, so standard output remains exactly the bytes of the trace
    // file and can be compared or redirected.
    EXPECT_EQ(tail.err, "zururedu tail: the process of " + trace +
                            " ended without closing it: what follows the file's bytes is from its buffer file"
                            " (zururedu recover writes it in)\n");
    // Recovery runs only after tail's output was taken and the directory was found unchanged. The
    // recovered file then serves as the measure for what tail had shown.
    EXPECT_EQ(RunTool({"recover"}).exitCode, 0);
    EXPECT_EQ(tail.out, ReadWholeFile(trace));
    EXPECT_EQ(Bodies(tail.out), ExpectedBodies(trace, kManyLines));
}

TEST(CliTail, AFileWithoutABufferFileOrWithADamagedOne) {
    struct Case {
        const char* what;
        size_t garbage;    // bytes of garbage in its buffer file; 0: none
        const char* note;  // after "zururedu tail: <buffer path>"; null: none
    };
    const Case cases[] = {
        {"no buffer file", 0, nullptr},
        {"garbage", 5000, " is not a buffer file of this version, or damaged: only the trace file is shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceSandbox sandbox;
        const std::string trace = sandbox.file("20240101_120000.000_host_1_COMM.TRC");
        // The length is given because the text holds a NUL: 7 bytes for "first\r\n", 7 for
        // "second\n", 1 for the NUL and 5 for "third". Without it the string would end after 14.
        // Mixed line ends and a last line without one show that tail copies bytes and does not
        // rebuild lines.
        const std::string bytes = std::string("first\r\nsecond\n\0third", 20);
        WriteWholeFile(trace, bytes);
        if (c.garbage) WriteWholeFile(trace + ".buffer", std::string(c.garbage, 'g'));
        const Entries before = Snapshot(sandbox.dir());
        const ToolBytes tail = RunToolBytes({"tail", trace});
        // A damaged buffer file costs only the buffered part: the trace file is still shown in
        // full and the exit code is 0.
        EXPECT_EQ(tail.exitCode, 0);
        EXPECT_EQ(tail.out, bytes);
        EXPECT_EQ(tail.err, c.note ? "zururedu tail: " + trace + ".buffer" + c.note + "\n" : "");
        EXPECT_EQ(Changed(before, Snapshot(sandbox.dir())), std::vector<std::string>{});
    }
}

TEST(CliTail, RefusesAMissingFileAndAWrongCommandLine) {
    TraceSandbox sandbox;
    const std::string missing = sandbox.file("20240101_120000.000_host_1_COMM.TRC");
    const ToolRun none = RunTool({"tail", missing});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, std::vector<std::string>{});
    // Ends the test here if there is no message, since err[0] is read next.
    ASSERT_EQ(none.err.size(), 1u);
    const std::string said = "zururedu tail: cannot read " + missing + ": ";  // then the system's words
    EXPECT_EQ(none.err[0].substr(0, said.size()), said);
    EXPECT_GT(none.err[0].size(), said.size());

    // One operand too few and one too many. The missing file is named again, but the command line
    // is refused before it is opened, so the exit code is 2 and not 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tail"}, std::vector<std::string>{"tail", missing, missing}}) {
        const ToolRun wrong = RunTool(args);
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_EQ(wrong.err, (std::vector<std::string>{"zururedu tail: tail takes one trace file",
                                                       "usage: zururedu tail [--follow] FILE"}));
    }
}

TEST(CliTail, FollowPrintsWhatIsTracedLaterAndCtrlCEndsIt) {
    TraceSandbox sandbox;
    SurvivalHost host(kFewLines);
    LiveChild follower("zururedu", {"tail", "--follow", host.tracePath()});
    const auto holdsLines = [](size_t count) {
        // The count is captured by value, as the outer lambda's parameter is gone by the time
        // WaitForOutput calls the inner one.
        return [count](const std::string& out) { return LineEnds(out) >= count; };
    };
    // The follower does not end by itself, so the test waits for a number of line ends: the banner
    // and 40 lines make 41, and after the next batch 1541.
    ASSERT_TRUE(follower.WaitForOutput(holdsLines(1 + kFewLines), kDeadlineSeconds)) << follower.err();
    EXPECT_EQ(Bodies(follower.out()), ExpectedBodies(host.tracePath(), kFewLines));

    host.More(kManyLines);  // past two blocks: written to the file while it follows
    ASSERT_TRUE(follower.WaitForOutput(holdsLines(1 + kFewLines + kManyLines), kDeadlineSeconds));
    EXPECT_EQ(Bodies(follower.out()), ExpectedBodies(host.tracePath(), kFewLines + kManyLines));

    EXPECT_EQ(host.End(), 0);
    // The host's end moves lines from the buffer into the file that the follower has already
    // printed from the buffer. Equal bytes mean it did not print them again.
    EXPECT_EQ(follower.out(), ReadWholeFile(host.tracePath()));
    if (follower.Interrupt()) {
        if (!follower.WaitForEnd(kDeadlineSeconds)) {
            ADD_FAILURE() << "the follower did not end at Ctrl-C";
            follower.Kill();
        }
        // Ctrl-C is the regular way to end --follow, so it counts as success.
        EXPECT_EQ(follower.Wait(), 0);
    } else {  // no console to send a Ctrl-C through (Windows programs run without one)
        follower.Kill();
        // The status of a killed process says nothing about the tool, so it is not checked.
        follower.Wait();
    }
    // Compared once more after the follower has ended, to catch anything it printed late or while
    // shutting down.
    EXPECT_EQ(follower.out(), ReadWholeFile(host.tracePath()));
    EXPECT_EQ(Text(follower.err()), "");
}

TEST(CliSurvivalCommands, HaveHelp) {
    const std::pair<const char*, const char*> commands[] = {
        {"recover", "usage: zururedu recover [DIRECTORY]"},
        {"tail", "usage: zururedu tail [--follow] FILE"},
    };
    for (const auto& [command, usage] : commands) {
        const ToolRun help = RunTool({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        // Stops before help.out[0] is read from an empty list. Help asked for goes to standard
        // output with exit code 0, unlike the usage line after an error.
        ASSERT_FALSE(help.out.empty());
        EXPECT_EQ(help.out[0], usage);
    }
}

}  // namespace
