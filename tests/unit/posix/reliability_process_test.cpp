// The library inside hosts that exit, fork and start in numbers: nothing
// crashes, hangs, mixes lines or loses what was traced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/qd_platform.h"
#include "platform/posix/registry_file.h"
#include "registry_sandbox.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

// Needs QD_REGISTRY_DIR to be set, since a std::string built from a null getenv result is
// undefined behaviour. Each test here calls it while a RegistrySandbox is alive.
std::string StoreFile() { return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg"; }

// Makes every registry call of a load slow: `keys` keys of 10 KiB each in
// the store, which each read parses again. The settings stay as they are.
void AddFillerToStore(int keys) {
    std::string bytes = ReadWholeFile(StoreFile());
    std::ostringstream filler;
    for (int key = 0; key < keys; ++key) {
        // The leading line break puts the section header on a line of its own even if the store's
        // last line had no ending.
        filler << "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Filler\\Key" << key << "]\r\n";
        // Fifty values of 213 or 214 bytes each give about 10,700 bytes a key, so 20 keys add some
        // 210 KB and 50 keys over 500 KB.
        for (int value = 0; value < 50; ++value) {
            filler << "\"Value" << value << "\"=\"" << std::string(200, 'f') << "\"\r\n";
        }
    }
    WriteWholeFile(StoreFile(), bytes + filler.str());
}

// "name=value" words of the lines a host printed, by the first word of the line.
std::map<std::string, std::string> Words(const std::string& line) {
    std::map<std::string, std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // Split at the first '=', so a value may hold further ones. Words without '=' are dropped,
        // and a repeated name keeps its last value. From "parent pid=12 traceFile=/t/a" come pid
        // and traceFile, while "parent" is skipped. A value with a space in it would be cut there.
        size_t eq = word.find('=');
        if (eq != std::string::npos) words[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return words;
}

// Keyed by the first word of each line; a second line with the same first word replaces the first.
// Callers look up with operator[], so a line the host did not print reads as empty strings: a text
// comparison then fails, and std::stoul throws.
std::map<std::string, std::map<std::string, std::string>> Identities(const std::string& out) {
    std::map<std::string, std::map<std::string, std::string>> who;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::string first = line.substr(0, line.find(' '));
        who[first] = Words(line);
    }
    return who;
}

// One trace line taken apart by kTraceLineHeader. The ids are numbers, so that they compare
// directly with those a host printed.
struct ParsedLine {
    unsigned long pid;
    unsigned long tid;
    std::string module;  // without its padding
    std::string message;
};

// Returns the lines in file order. A malformed line fails the calling test through EXPECT_TRUE but
// does not end the parse, so the remaining lines are still checked.
std::vector<ParsedLine> ParsedTraceFile(const std::string& path) {
    std::vector<ParsedLine> parsed;
    for (const std::string& line : TraceFileLines(ReadWholeFile(path))) {
        if (line.empty()) continue;  // the end of a dump
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, kTraceLineHeader)) << "broken line: " << line;
        // A failed regex_match leaves no groups, and reading the ids from it would make std::stoul
        // throw on an empty string.
        if (m.empty()) continue;
        std::string module = m[3].str();
        // Cuts the padding after the last non-blank. For an all-blank column find_last_not_of
        // gives npos, and npos + 1 wraps to 0, which erases the whole string.
        module.erase(module.find_last_not_of(' ') + 1);
        parsed.push_back({std::stoul(m[1].str()), std::stoul(m[2].str()), module, m[4].str()});
    }
    return parsed;
}

// Base of the tests that run a host program. The sandbox is a member, so it exists before SetUp
// writes the settings and is still there while the test body reads the trace files.
class ReliabilityProcess : public ::testing::Test {
protected:
    void SetUp() override {
        RegistrySandbox::SetSetting("Trace Level", "verbose");
        RegistrySandbox::SetSetting("Trace Directory", Dir());
    }
    std::string Dir() { return sandbox_.scratch().path() + "/"; }
    RegistrySandbox sandbox_;
};

// The host prints how many lines each thread had finished, and the trace file must hold at least
// those. It is run 50 times because the outcome depends on where the threads are when main
// returns.
TEST_F(ReliabilityProcess, MainReturningWhileEightThreadsTraceLosesNoFinishedLine) {
    const std::regex message(R"(thread (\d) line (\d{7}))");
    RegistrySandbox::SetSetting("Trace Modules", "STORAGE, EXIT");  // the host's "OTHER" is refused
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildResult child = RunChild("rel_exit_host", {});
        ASSERT_EQ(child.exitCode, 0) << child.err;
        std::map<int, long> finished;
        std::string traceFile;
        std::istringstream out(child.out);
        std::string line;
        while (std::getline(out, line)) {
            int t;
            long n;
            if (std::sscanf(line.c_str(), "thread %d finished %ld", &t, &n) == 2) finished[t] = n;
            if (line.rfind("traceFile=", 0) == 0) traceFile = line.substr(10);
        }
        ASSERT_EQ(finished.size(), 8u) << child.out;
        // The value is the number expected next and, at the end, the count of lines found. Numbers
        // 0, 1, 2 leave it at 3; with 0, 1, 3 the third line is compared with 2 and fails, so a
        // gap, a repeat and a swap all show.
        std::map<int, long> next;  // per thread: the lines form an unbroken run from 0
        for (const ParsedLine& p : ParsedTraceFile(traceFile)) {
            ASSERT_NE(p.module, "OTHER") << p.message;
            if (p.module != "EXIT") continue;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(p.message, m, message)) << p.message;
            int t = std::stoi(m[1].str());
            ASSERT_EQ(std::stol(m[2].str()), next[t]++) << "thread " << t << " lost a line";
        }
        for (auto [t, n] : finished) {
            // At least, not exactly: a thread may get more lines into the file after its count was
            // taken. A thread with no line at all reads as 0 here.
            EXPECT_GE(next[t], n) << "thread " << t << " finished " << n << " lines before main returned";
        }
        // Keeps the trace files of the 50 runs from piling up in the scratch directory.
        fs::remove(traceFile);
    }
}

// A program removed or replaced while it runs (an upgrade) keeps its name:
// the kernel marks its link " (deleted)", which is not part of the name.
TEST_F(ReliabilityProcess, RemovedExecutableKeepsItsNameInTheTraceFile) {
    ChildResult host = RunChild("rel_deleted_host", {sandbox_.scratch().path()});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    std::smatch m;
    // The dot does not match a line break, so the capture ends with the line even if the host
    // prints more after it.
    ASSERT_TRUE(std::regex_search(host.out, m, std::regex(R"(traceFile=(.*))"))) << host.out;
    const std::string traceFile = m[1].str();
    const std::string name = fs::path(traceFile).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}\.\d{3}_upgraded-daemon_\d+_COMM\.TRC)"))) << name;
    const std::vector<ParsedLine> lines = ParsedTraceFile(traceFile);
    ASSERT_EQ(lines.size(), 2u);
    // The 15 characters of the name lose their last one in the module column, while the file name
    // and the banner's message carry it in full.
    EXPECT_EQ(lines[0].module, "upgraded-daemo");  // 14 columns
    EXPECT_EQ(lines[0].message,
              "------ upgraded-daemon Inited ZURUREDU DConfig level=99  buflen=32  filename=" + traceFile + " ------");
    EXPECT_EQ(lines[1].message, "traced after the executable was removed");
}

// The host forks once between two stretches of tracing. Both files are read back whole, so a line
// that lands in the wrong file or is written by both processes shows up.
TEST_F(ReliabilityProcess, ForkedChildWritesOnlyItsOwnLinesToAFileOfItsOwn) {
    ChildResult host = RunChild("rel_fork_host", {"once"});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    auto who = Identities(host.out);
    ASSERT_EQ(who["result"]["childOk"], "1") << host.out;
    const std::string parentFile = who["parent"]["traceFile"], childFile = who["child"]["traceFile"];
    const unsigned long parentPid = std::stoul(who["parent"]["pid"]), childPid = std::stoul(who["child"]["pid"]);
    ASSERT_NE(parentFile, childFile);

    std::vector<std::string> parentMessages, childMessages;
    // Each process traces from its main thread, whose id is its process id:
    // the child shows its own, not the one its thread kept from the parent.
    for (const ParsedLine& p : ParsedTraceFile(parentFile)) {
        EXPECT_EQ(p.pid, parentPid) << p.message;
        EXPECT_EQ(p.tid, parentPid) << p.message;
        // Lines under the program's own name, such as the banner, have their ids checked but stay
        // out of the message lists, because their text holds a path that differs from run to run.
        if (p.module != "rel_fork_host") parentMessages.push_back(p.module + ": " + p.message);
    }
    for (const ParsedLine& p : ParsedTraceFile(childFile)) {
        EXPECT_EQ(p.pid, childPid) << p.message;
        EXPECT_EQ(p.tid, childPid) << p.message;
        if (p.module != "rel_fork_host") childMessages.push_back(p.module + ": " + p.message);
    }
    // Comparing whole lists checks order and count at once: a line from before the fork that was
    // written a second time would make the list longer.
    EXPECT_EQ(parentMessages, (std::vector<std::string>{
                                  "PARENT: parent before fork 0", "PARENT: parent before fork 1",
                                  "PARENT: parent before fork 2", "PARENT: parent before fork 3",
                                  "PARENT: parent before fork 4", "PARENT: parent after fork"}));
    EXPECT_EQ(childMessages, (std::vector<std::string>{"CHILD: child line 0", "CHILD: child line 1",
                                                       "CHILD: child line 2"}));
}

TEST_F(ReliabilityProcess, ForksDuringTheFirstLoadAndWhileThreadsTraceNeverDeadlockAChild) {
#if defined(__SANITIZE_ADDRESS__)
    // Seen with gdb: a child forked while another thread frees memory blocks
    // in the size-class lock of this toolchain's AddressSanitizer allocator,
    // which does not prepare for fork. The test runs in the native and the
    // ThreadSanitizer trees.
    GTEST_SKIP() << "the AddressSanitizer allocator of this toolchain is not fork-safe";
#endif
    // The larger store stretches the first load, so that forks have a chance to fall inside it.
    AddFillerToStore(20);
    const int children = 20;
    ChildResult host = RunChild("rel_fork_host", {"storm", std::to_string(children)});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    auto who = Identities(host.out);
    EXPECT_EQ(who["result"]["childrenOk"], std::to_string(children)) << host.out;
    // Without a single fork during the load the run would pass without having tried the case it is
    // for.
    EXPECT_GE(std::stoi(who["result"]["forksWhileLoading"]), 1) << "no fork met the trace mutex held" << host.out;
    const unsigned long parentPid = std::stoul(who["parent"]["pid"]);
    // Every child: a file of its own with its one line under its own id.
    int childFiles = 0;
    // Insertion reports false for a message already present, so two children writing the same line
    // fail at once. Together with the final size this shows 20 different lines.
    std::set<std::string> childLines;
    for (const auto& entry : fs::directory_iterator(Dir())) {
        if (entry.path().string() == who["parent"]["traceFile"]) continue;
        std::vector<ParsedLine> lines = ParsedTraceFile(entry.path().string());
        ASSERT_FALSE(lines.empty()) << entry.path();
        // The first line sets the id that the rest of the file must share; a file with two ids in
        // it has been written by two processes.
        const unsigned long pid = lines.front().pid;
        EXPECT_NE(pid, parentPid) << entry.path();
        for (const ParsedLine& p : lines) EXPECT_EQ(p.pid, pid) << entry.path() << ": " << p.message;
        ++childFiles;
        for (const ParsedLine& p : lines) {
            EXPECT_NE(p.module, "TRACER") << "a child wrote a line of the parent's threads";
            if (p.module == "CHILD") {
                EXPECT_TRUE(childLines.insert(p.message).second) << p.message;
            }
        }
    }
    EXPECT_EQ(childFiles, children);
    EXPECT_EQ(childLines.size(), static_cast<size_t>(children));
}

// Lines through DebugMessage ("dump") or through the header's inline gate
// ("macro-dump"), each followed by a dump.
class ReliabilitySlowFirstLoad : public ReliabilityProcess,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(ReliabilitySlowFirstLoad, SixtyFourThreadsLoseNoLine) {
    AddFillerToStore(50);
    // These give 6,400 lines, 6,400 dump titles and 12,800 dump rows, as each dump takes two rows.
    // With the 100 us step the last thread starts 6.3 ms after the first.
    const int threads = 64, perThread = 100;
    // Thread t starts t x 100 us after the first, so threads keep arriving while the first call loads.
    ChildResult host =
        RunChild("trace_host", {std::to_string(threads), std::to_string(perThread), GetParam(), "100"});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    std::string traceFile = host.out.substr(host.out.find("traceFile=") + 10);
    traceFile.erase(traceFile.find('\n'));
    // Per thread its lines in order; per byte value its dump rows, whole.
    const std::regex lineMessage(R"(thread (\d{3}) line (\d{5}) payload-payload-payload-payload)");
    // Builds the expected text of a row holding `count` bytes of one value. For 0x41 and 4 that is
    // a tab, "41 " four times, blanks for the other twelve places with "- " after the eighth, then
    // " | AAAA" and twelve spaces. Values outside 0x20 to 0x7E show as dots, so threads 0 to 31
    // have dots only.
    auto row = [](int value, int count) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", value);
        std::string column;
        for (int j = 0; j < 16; ++j) {
            column += j < count ? std::string(hex) + " " : "   ";
            if (j == 7) column += "- ";
        }
        const char shown = value >= 0x20 && value <= 0x7E ? static_cast<char>(value) : '.';
        return "\t" + column + " | " + std::string(count, shown) + std::string(16 - count, ' ');
    };
    std::map<int, int> nextLine;
    std::map<std::string, int> rows, kinds;
    for (const ParsedLine& p : ParsedTraceFile(traceFile)) {
        std::smatch m;
        if (p.module != "HOST") {
            ++kinds["banner"];
        } else if (std::regex_match(p.message, m, lineMessage)) {
            ++kinds["line"];
            // Order is checked per thread only, since lines of different threads may interleave
            // freely.
            EXPECT_EQ(std::stoi(m[2].str()), nextLine[std::stoi(m[1].str())]++) << p.message;
        } else if (p.message.rfind("dump @ ", 0) == 0) {
            ++kinds["title"];
        } else {
            // Whatever is neither a line nor a title counts as a row, so torn or mixed text ends
            // up here and spoils the comparisons below.
            ++kinds["row"];
            ++rows[p.message];
        }
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"banner", 1},
                                                 {"line", threads * perThread},
                                                 {"title", threads * perThread},
                                                 {"row", 2 * threads * perThread}}));
    std::map<std::string, int> expectedRows;
    for (int t = 0; t < threads; ++t) {
        // Thread t dumps 20 bytes of value t: one full row of 16 and one of 4, each seen once per
        // call.
        expectedRows[row(t, 16)] = perThread;
        expectedRows[row(t, 4)] = perThread;
        EXPECT_EQ(nextLine[t], perThread) << "thread " << t;
    }
    EXPECT_EQ(rows, expectedRows);
}

INSTANTIATE_TEST_SUITE_P(CallForms, ReliabilitySlowFirstLoad, ::testing::Values("dump", "macro-dump"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "macro-dump" cannot serve as it is.
                             return std::string(info.param) == "dump" ? "DebugMessage" : "InlineGate";
                         });

TEST(ReliabilityStore, TwentyProcessesStartingTogetherOnAnEmptyStoreWriteEachDefaultOnce) {
    RegistrySandbox sandbox;
    const std::string install = sandbox.scratch().file("install");
    fs::create_directories(install + "/logs");
    RegistrySandbox::Set(4, kClientInstallKey, "InstallData", install);
    // Already present before the processes start, so it must come through unchanged while the
    // missing values are filled in around it.
    RegistrySandbox::SetSetting("Trace Modules", "GATE,OTHER");  // set by an administrator
    const std::string gate = sandbox.scratch().file("go");
    const int processes = 20;
    // Sized before the threads start: each writes only its own element, so no lock is needed, but
    // growing the vector meanwhile would move the elements under them.
    std::vector<ChildResult> results(processes);
    std::vector<std::thread> starters;
    for (int i = 0; i < processes; ++i) {
        // The index is captured by value because the loop changes it; the rest is captured by
        // reference and outlives the threads, which are joined before the results are read.
        starters.emplace_back([&, i] { results[i] = RunChild("rel_gate_host", {gate}); });
    }
    // The gate opens once every process waits at it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto waiting = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(sandbox.scratch().path())) {
            // Each match adds 1. The gate file itself is named "go" and does not match the prefix.
            n += entry.path().filename().string().rfind("go.ready-", 0) == 0;
        }
        return n;
    };
    while (waiting() < processes && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Must not be an ASSERT: returning here would destroy threads not yet joined, which ends the
    // whole test program. After a timeout the gate is still opened, so that the hosts already
    // waiting can go on.
    EXPECT_EQ(waiting(), processes) << "not every process reached the gate";
    WriteWholeFile(gate, "");
    for (std::thread& t : starters) t.join();
    for (const ChildResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.err;

    const std::string bytes = ReadWholeFile(StoreFile());
    std::optional<qdreg::RegistryDocument> store = qdreg::RegistryDocument::Parse(bytes);
    ASSERT_TRUE(store.has_value()) << bytes;
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKey;
    const std::map<std::string, std::u16string> expected = {
        {"Trace with OutputDebugString", u"no"}, {"Trace Level", u"none"},
        {"Trace Modules", u"GATE,OTHER"},        {"Trace Append", u"yes"},
        {"Trace Directory", u""},                {"Trace Buffer Length", u"32"}};
    for (const auto& [name, text] : expected) {
        std::optional<qdreg::RegistryValue> value = store->Find(key, name);
        ASSERT_TRUE(value.has_value()) << name;
        // The default directory comes from InstallData, known only at run time, so the empty text
        // in the table is just a placeholder. Widening the path character by character is right
        // for ASCII paths only.
        std::u16string want = name == "Trace Directory"
                                  ? std::u16string(install.begin(), install.end()) + u"/logs/"
                                  : text;
        EXPECT_EQ(value->text, want) << name;
        const std::string quoted = "\"" + name + "\"=";
        // First and last position agree only if the name occurs once. Find has already shown that
        // it is there, so both being npos is ruled out. The whole file is searched, not just the
        // settings key.
        EXPECT_EQ(bytes.find(quoted), bytes.rfind(quoted)) << name << " is in the store more than once";
    }
}

}  // namespace
