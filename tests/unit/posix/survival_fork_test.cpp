// A process that traces and forks or executes (Linux): the child never
// writes into or recovers its parent's buffer file, inherits no descriptor
// of it and never keeps it held, so that the parent's pieces reach its own
// trace file exactly once however the parent ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "registry_sandbox.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

// The "name=value" words of the host's lines, by the first word of the line.
std::map<std::string, std::map<std::string, std::string>> Reports(const std::string& out) {
    // Keyed first by a line's first word, then by name: "parent pid=12 traceFile=/t/a" gives
    // who["parent"]["pid"] == "12" and who["parent"]["traceFile"] == "/t/a". Words end at white
    // space, so a value cannot hold a blank.
    std::map<std::string, std::map<std::string, std::string>> who;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, word;
        words >> first;
        while (words >> word) {
            const size_t eq = word.find('=');
            // Splits at the first '=', so a value may itself contain one. "inherited=" stores an
            // empty value, a word without '=' is dropped, and a name repeated under the same first
            // word keeps its last value.
            if (eq != std::string::npos) who[first][word.substr(0, eq)] = word.substr(eq + 1);
        }
    }
    return who;
}

// "module: message" of each line of the trace file, each under process `pid`.
std::vector<std::string> Messages(const std::string& path, const std::string& pid) {
    std::vector<std::string> messages;
    for (const std::string& line : TraceFileLines(ReadWholeFile(path))) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, kTraceLineHeader)) << path << ": " << line;
        // After a failed match there are no groups to read and std::stoul would throw on an empty
        // one; the line is already reported as a failure, so the remaining lines are still
        // checked.
        if (m.empty()) continue;
        // Compared as numbers, so zeros or blanks padding the id in the header make no difference.
        // `pid` must begin with a number, or std::stoul throws.
        EXPECT_EQ(std::stoul(m[1].str()), std::stoul(pid)) << path << ": " << line;
        std::string module = m[3].str();
        // Strips the blanks that pad the module. If it is all blanks, find_last_not_of returns
        // npos, npos + 1 wraps to 0, and erase(0) leaves it empty.
        module.erase(module.find_last_not_of(' ') + 1);
        messages.push_back(module + ": " + m[4].str());
    }
    return messages;
}

// The first message expected in each trace file, in the form Messages() returns. It names the file
// it stands in, so a banner that landed in another process's file would not compare equal.
std::string Banner(const std::string& traceFile) {
    return "survival_fork_: ------ survival_fork_host Inited ZURUREDU DConfig level=99  buflen=32  filename=" +
           traceFile + " ------";
}

// Points the trace settings at a scratch directory before each test, so that the host's files can
// be looked for there once it has ended.
class SurvivalFork : public ::testing::Test {
protected:
    void SetUp() override {
        RegistrySandbox::SetSetting("Trace Level", "verbose");
        RegistrySandbox::SetSetting("Trace Directory", sandbox_.scratch().path() + "/");
    }
    // Names, without their directory, of the buffer files still in the scratch directory. Tests
    // compare the result with an empty list, so a failure prints which files were left.
    std::vector<std::string> BufferFilesLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(sandbox_.scratch().path())) {
            if (entry.path().extension() == ".buffer") left.push_back(entry.path().filename().string());
        }
        return left;
    }
    RegistrySandbox sandbox_;
};

// One way for a family to live and end; the first word chosen picks the child's checks, the second
// the parent's.
struct FamilyCase {
    const char* name;
    const char* child;      // "fork": it traces on its own; "exec": this program executed
    const char* parentEnd;  // "exit", or "killed" while the child lives
};

class SurvivalFamily : public SurvivalFork, public ::testing::WithParamInterface<FamilyCase> {};

// The host plays out the whole family and prints what each process saw; the test then compares
// those reports with the trace files left on disk. Checks common to all cases stand outside the
// branches, and `expected` grows with the way the parent ended.
TEST_P(SurvivalFamily, ParentsPiecesReachOnlyItsOwnFileOnceAndTheChildHoldsNothingOfIt) {
    const FamilyCase& c = GetParam();
    const bool forked = std::string(c.child) == "fork", killed = std::string(c.parentEnd) == "killed";
    ChildOptions options;
    options.timeoutSeconds = 120;
    ChildResult host = RunChild("survival_fork_host", {"family", c.child, c.parentEnd}, options);
    ASSERT_EQ(host.exitCode, 0) << host.err << host.out;
    auto who = Reports(host.out);
    // operator[] adds an empty entry for a word the host never printed, so a missing report reads
    // as "". References into a std::map stay valid when later lookups add entries.
    auto& parent = who["parent"];
    const std::string parentFile = parent["traceFile"];
    ASSERT_FALSE(parentFile.empty()) << host.out;
    EXPECT_EQ(parent["bufferSame"], "1") << "the parent's buffer file changed while only the child traced";
    EXPECT_EQ(parent["traceSize"], "0") << "the parent's trace file was written while its lines were buffered";

    if (forked) {
        auto& child = who["child"];
        EXPECT_EQ(child["ownBufferHeld"], "1") << "the child has a buffer file of its own, held";
        EXPECT_EQ(child["inherited"], "") << "the child kept a descriptor of its parent's files";
        EXPECT_NE(child["traceFile"], parentFile);
        EXPECT_EQ(Messages(child["traceFile"], child["pid"]),
                  (std::vector<std::string>{Banner(child["traceFile"]), "CHILD: child line 0", "CHILD: child line 1",
                                            "CHILD: child line 2"}));
    } else {
        // Must come before the lookup below, which would create a missing entry and read its
        // "inherited" as the expected empty string.
        ASSERT_EQ(who.count("executed"), 1u) << host.out;
        EXPECT_EQ(who["executed"]["inherited"], "") << "the executed program inherited these descriptors";
    }

    std::vector<std::string> expected = {Banner(parentFile)};
    for (int i = 0; i < 5; ++i) expected.push_back("PARENT: parent line " + std::to_string(i));
    if (killed) {
        EXPECT_EQ(who["top"]["parent"], "signal9") << host.out;
        EXPECT_EQ(who["top"]["orphans"], "ok") << "the child lived on after its parent's death";
        EXPECT_EQ(who["recoverer"]["parentBufferHeld"], "0") << "the living child holds its dead parent's buffer file";
        EXPECT_EQ(who["recoverer"]["parentBufferLeft"], "0") << "the next set-up did not recover it";
    } else {
        EXPECT_EQ(who["top"]["parent"], "exit0") << host.out;
        EXPECT_EQ(parent["child"], "exit0") << host.out;
        expected.push_back("PARENT: parent after the child");
    }
    // Comparing the whole list catches a lost, repeated or reordered piece, and also a child's
    // line that strayed into the parent's file.
    EXPECT_EQ(Messages(parentFile, parent["pid"]), expected);
    EXPECT_EQ(BufferFilesLeft(), std::vector<std::string>{});
}

// Both kinds of child crossed with both ends of the parent; the name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(ParentEnds, SurvivalFamily,
                         ::testing::Values(FamilyCase{"ForkedChildParentExits", "fork", "exit"},
                                           FamilyCase{"ForkedChildParentKilled", "fork", "killed"},
                                           FamilyCase{"ExecutedChildParentExits", "exec", "exit"},
                                           FamilyCase{"ExecutedChildParentKilled", "exec", "killed"}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

// An exec without a fork lets go of the buffer file: the process lives on
// under the same id, and the new image's set-up recovers the old one's lines.
TEST_F(SurvivalFork, ExecutingInPlaceLeavesTheBufferFileToTheNewImagesRecovery) {
    ChildResult host = RunChild("survival_fork_host", {"exec-self"});
    ASSERT_EQ(host.exitCode, 0) << host.err << host.out;
    auto who = Reports(host.out);
    auto &before = who["before"], &after = who["after"];
    // The same id with different trace files shows that the process was replaced in place and that
    // the new image opened a file of its own. Without the second check, the two lists below could
    // not be told apart by file.
    ASSERT_EQ(before["pid"], after["pid"]) << host.out;
    ASSERT_NE(before["traceFile"], after["traceFile"]) << host.out;
    EXPECT_EQ(after["inherited"], "");
    EXPECT_EQ(after["oldBufferHeld"], "0") << "the buffer file is held after the exec";
    EXPECT_EQ(after["oldBufferLeft"], "0");
    // These lines were traced before the exec, so the old file must hold them once and without the
    // new image's line, which belongs to the file checked next.
    EXPECT_EQ(Messages(before["traceFile"], before["pid"]),
              (std::vector<std::string>{Banner(before["traceFile"]), "EXEC: before exec 0", "EXEC: before exec 1",
                                        "EXEC: before exec 2"}));
    EXPECT_EQ(Messages(after["traceFile"], after["pid"]),
              (std::vector<std::string>{Banner(after["traceFile"]), "EXEC: after exec"}));
    EXPECT_EQ(BufferFilesLeft(), std::vector<std::string>{});
}

}  // namespace
