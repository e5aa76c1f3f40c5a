// Fresh loads of the real library in child processes: the trace file, the
// banner, racing first calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "c_library_format.h"
#include "child_process.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "trace_lines.h"

namespace {

// The address a host printed as a decimal number, as the platform's C library writes it.
std::string Address(const std::string& decimal) {
    // C libraries differ in how they print %p, so the number is made a pointer again and formatted
    // here instead of being compared with a fixed spelling.
    return CLibraryFormat("%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(std::stoull(decimal))));
}

// What a finished trace_host left behind. Looking up a field the host did not print gives an empty
// string, since operator[] adds the missing key.
struct HostRun {
    ChildResult child;
    std::map<std::string, std::string> fields;  // "state" -> "0", "traceFile" -> path, ...
};

// Runs trace_host to its end and splits its standard output into fields. The first two arguments
// are the number of threads and of lines per thread; a third one selects dumps.
HostRun RunHost(const std::vector<std::string>& args) {
    HostRun run;
    run.child = RunChild("trace_host", args);
    std::istringstream out(run.child.out);
    std::string line;
    while (std::getline(out, line)) {
        // These two values may contain spaces, so their lines are kept away from the word
        // splitting and taken whole further down.
        std::istringstream words(line.rfind("modules=", 0) == 0 || line.rfind("traceFile=", 0) == 0
                                     ? std::string()
                                     : line);
        std::string word;
        while (words >> word) {
            // The first '=' divides name and value. A word without one is stored under itself,
            // because npos + 1 wraps to 0 and the value becomes the whole word.
            auto eq = word.find('=');
            run.fields[word.substr(0, eq)] = word.substr(eq + 1);
        }
        if (line.rfind("modules=", 0) == 0) run.fields["modules"] = line.substr(8);
        if (line.rfind("traceFile=", 0) == 0) run.fields["traceFile"] = line.substr(10);
    }
    return run;
}

// The settings have to be in the sandbox before RunHost is called, because the host loads them at
// its first trace call.
class TraceProcess : public ::testing::Test {
protected:
    // The trailing separator matters to the tests: cutting Dir().size() characters off a trace
    // file path leaves the bare file name.
    std::string Dir() { return sandbox_.scratch().path() + QD_PATH_SEPARATOR; }
    void Configure(const std::string& level) {
        RegistrySandbox::SetSetting("Trace Level", level);
        RegistrySandbox::SetSetting("Trace Directory", Dir());
    }
    RegistrySandbox sandbox_;
};

TEST_F(TraceProcess, FileNameBannerAndLines) {
    Configure("verbose");
    HostRun run = RunHost({"1", "2"});
    ASSERT_EQ(run.child.exitCode, 0) << run.child.err;
    EXPECT_EQ(run.fields["state"], "0");
    const std::string path = run.fields["traceFile"];
    const std::string name = path.substr(Dir().size());
    const std::string pid = run.fields["pid"];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}\.\d{3}_trace_host(\.exe)?_)" + pid +
                                                  "_COMM\\.TRC")))
        << name;
    std::vector<std::string> lines = TraceFileLines(ReadWholeFile(path));
    // The banner and the two messages of the one thread.
    ASSERT_EQ(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kTraceLineHeader)) << lines[0];
    // Position 8 holds the underscore between date and time, so the search from 9 finds the one
    // after the milliseconds, at 19. What follows is "trace_host_<pid>_COMM.TRC", and cutting at
    // the last "_<pid>" leaves the process name, with .exe if there is one.
    std::string process = name.substr(name.find('_', 9) + 1);
    process = process.substr(0, process.rfind('_' + pid));
    char module[15];
    // The banner's module is the process name in the header's 14 characters: "trace_host" gets
    // four spaces, and "trace_host.exe" fits exactly.
    std::snprintf(module, sizeof module, "%-14.14s", process.c_str());
    EXPECT_EQ(m[3].str(), module);
    EXPECT_EQ(m[4].str(), "------ " + process + " Inited ZURUREDU DConfig level=99  buflen=32  filename=" +
                              path + " ------");
    // Compared as numbers, because the header pads the id with zeros and the host does not have
    // to.
    EXPECT_EQ(std::stoul(m[1].str()), std::stoul(pid));
    ASSERT_TRUE(std::regex_match(lines[2], m, kTraceLineHeader));
    EXPECT_EQ(m[3].str(), "HOST          ");
    EXPECT_EQ(m[4].str(), "thread 000 line 00001 payload-payload-payload-payload");
}

// A dump as the first call of a process loads the settings and writes the
// banner, then the whole dump with one header on every line.
TEST_F(TraceProcess, ADumpAsTheFirstCallLoadsTheSettingsAndIsWhole) {
    Configure("verbose");
    HostRun run = RunHost({"1", "1", "dump-only"});
    ASSERT_EQ(run.child.exitCode, 0) << run.child.err;
    EXPECT_EQ(run.fields["state"], "0");
    const std::string path = run.fields["traceFile"];
    std::vector<std::string> lines = TraceFileLines(ReadWholeFile(path));
    // The banner, the dump's title, one row of 16 bytes, one row of the remaining 4, and the empty
    // line that ends a dump.
    ASSERT_EQ(lines.size(), 5u) << ReadWholeFile(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kTraceLineHeader)) << lines[0];
    EXPECT_EQ(m[4].str().rfind("------ trace_host", 0), 0u) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], m, kTraceLineHeader)) << lines[1];
    EXPECT_EQ(m[3].str(), "HOST          ");
    // The title's own header is expected again on both rows, so time, ids and module must be the
    // same throughout one dump.
    const std::string header = lines[1].substr(0, lines[1].size() - m[4].length());
    // Both rows have a hex column of 50 characters, which keeps the text column aligned. Four
    // bytes take 11, 13 spaces reach the dash, and 25 spaces fill the rest.
    const std::string hexColumn = "00 00 00 00" + std::string(13, ' ') + "-" + std::string(25, ' ');
    const std::vector<std::string> expected = {
        lines[0],
        header + "dump @ " + Address(run.fields["dumpAddress"]) + " (length=20):",
        header + "\t00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00  | ................",
        header + "\t" + hexColumn + " | ...." + std::string(12, ' '),
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(TraceProcess, LevelsBelowInoutGetAFileButNoBanner) {
    Configure("warning");
    HostRun run = RunHost({"1", "1"});
    ASSERT_EQ(run.child.exitCode, 0);
    EXPECT_EQ(run.fields["state"], "0");
    EXPECT_EQ(ReadWholeFile(run.fields["traceFile"]), "") << "level 10 lines and the level 4 banner are filtered";
}

TEST_F(TraceProcess, LevelNoneCreatesNoFile) {
    Configure("none");
    HostRun run = RunHost({"1", "1"});
    EXPECT_EQ(run.fields["state"], "0");
    // Without a level no file name is added, so the field still holds the bare directory.
    EXPECT_EQ(run.fields["traceFile"], Dir());
    EXPECT_TRUE(std::filesystem::is_empty(sandbox_.scratch().path() + QD_PATH_SEPARATOR));
}

TEST_F(TraceProcess, MissingDirectoryTurnsTracingOff) {
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", sandbox_.scratch().file("missing") + QD_PATH_SEPARATOR);
    HostRun run = RunHost({"1", "1"});
    // State 2 is off. The level drops to 0 as well, so the level gate refuses later calls although
    // "verbose" was configured.
    EXPECT_EQ(run.fields["state"], "2");
    EXPECT_EQ(run.fields["level"], "0");
    EXPECT_EQ(run.fields["traceFile"], "");
}

TEST_F(TraceProcess, DebuggerChannelGetsTheLinesOnStandardError) {
    Configure("verbose");
    RegistrySandbox::SetSetting("Trace with OutputDebugString", "yes");
    HostRun run = RunHost({"1", "1"});
#ifdef _WIN32
    GTEST_SKIP() << "OutputDebugStringA goes to a debugger, not to standard error, on Windows";
#endif
    // The debugger channel replaces the file: no path is set even though a directory is
    // configured, and the banner says DebuggerOutput where the file name would stand.
    EXPECT_EQ(run.fields["traceFile"], "");
    std::vector<std::string> lines = TraceFileLines(run.child.err);
    ASSERT_EQ(lines.size(), 2u) << run.child.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kTraceLineHeader));
    EXPECT_EQ(m[4].str(), "------ trace_host Inited ZURUREDU DConfig level=99  buflen=32  DebuggerOutput ------");
}

TEST_F(TraceProcess, RacingFirstCallsLoadOnceAndEveryLineIsWhole) {
    Configure("verbose");
    const int threads = 64, perThread = 200;
    HostRun run = RunHost({std::to_string(threads), std::to_string(perThread), "dump"});
    ASSERT_EQ(run.child.exitCode, 0) << run.child.err;
    std::vector<std::string> lines = TraceFileLines(ReadWholeFile(run.fields["traceFile"]));
    // Every line is sorted into one of five kinds. With 64 threads and 200 rounds there are 12800
    // messages and 12800 dumps of four lines each, plus one banner.
    int banners = 0, messages = 0, titles = 0, rows = 0, empty = 0;
    std::map<int, int> nextLine;
    const std::regex message(R"(thread (\d{3}) line (\d{5}) payload-payload-payload-payload)");
    for (const std::string& line : lines) {
        if (line.empty()) {
            ++empty;
            continue;
        }
        std::smatch m, body;
        ASSERT_TRUE(std::regex_match(line, m, kTraceLineHeader)) << line;
        std::string text = m[4].str();
        if (text.find("Inited ZURUREDU DConfig") != std::string::npos) {
            ++banners;
        } else if (std::regex_match(text, body, message)) {
            int t = std::stoi(body[1].str());
            // The map starts each thread at 0, so a lost, repeated or swapped line of a thread
            // shows up as a wrong number.
            EXPECT_EQ(std::stoi(body[2].str()), nextLine[t]++) << "lines of one thread keep their order";
            ++messages;
        } else if (text.rfind("dump @ ", 0) == 0) {
            ++titles;
        } else {
            // A tab, the 50-character hex column, " | " and 16 characters of text. A row torn or
            // mixed with another line would miss this length.
            EXPECT_EQ(text.size(), 1 + 50 + 3 + 16u) << text;
            ++rows;
        }
    }
    // A second banner would mean that two of the racing first calls had both loaded the settings.
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(messages, threads * perThread);
    EXPECT_EQ(titles, threads * perThread);
    EXPECT_EQ(rows, 2 * threads * perThread);
    EXPECT_EQ(empty, threads * perThread);
}

}  // namespace
