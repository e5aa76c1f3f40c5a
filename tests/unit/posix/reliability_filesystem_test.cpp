// A trace directory on a full or a read-only file system: tracing goes on or
// turns off quietly, and the unload returns. A registry store directory that
// cannot be written: the load goes on with the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "child_process.h"
#include "registry_sandbox.h"
#include "test_env.h"
#include "trace_lines.h"

namespace {

struct MountCase {
    const char* mode;
    const char* state;  // what the load ends in
};

class ReliabilityFileSystem : public ::testing::TestWithParam<MountCase> {};

TEST_P(ReliabilityFileSystem, TracingSurvivesAndTheUnloadReturns) {
    RegistrySandbox sandbox;
    const std::string dir = sandbox.scratch().file("mounted");
    std::filesystem::create_directories(dir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", dir + "/");
    ChildResult child = RunChild("rel_mount_host", {dir, GetParam().mode});
    if (child.out.rfind("skip:", 0) == 0) GTEST_SKIP() << child.out;
    EXPECT_EQ(child.exitCode, 0) << "the host crashed or hung in the unload: " << child.err;
    EXPECT_EQ(child.out, std::string("state=") + GetParam().state + "\n");
}

INSTANTIATE_TEST_SUITE_P(Mounts, ReliabilityFileSystem,
                         ::testing::Values(MountCase{"full", "0"}, MountCase{"ro", "2"}),
                         [](const ::testing::TestParamInfo<MountCase>& info) {
                             return std::string(info.param.mode);
                         });

// The settings that are missing cannot be written back: the store stays byte
// for byte as it was, and the process traces with their defaults.
TEST(ReliabilityStoreDirectory, ThatCannotBeWrittenLeavesTheStoreAndTracesWithTheDefaults) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    std::filesystem::create_directories(traceDir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    const std::string storeDir = std::getenv("QD_REGISTRY_DIR");
    const std::string storeBefore = ReadWholeFile(storeDir + "/machine.reg");
    auto namesIn = [](const std::string& dir) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    };
    const std::set<std::string> storeNamesBefore = namesIn(storeDir);

    ChildResult child = RunChild("rel_mount_host", {storeDir, "ro-bind"});
    if (child.out.rfind("skip:", 0) == 0) GTEST_SKIP() << child.out;
    EXPECT_EQ(child.exitCode, 0) << child.err;
    EXPECT_EQ(child.out, "state=0\n");
    EXPECT_EQ(ReadWholeFile(storeDir + "/machine.reg"), storeBefore);
    EXPECT_EQ(namesIn(storeDir), storeNamesBefore);

    std::vector<std::filesystem::path> traceFiles;
    for (const auto& entry : std::filesystem::directory_iterator(traceDir)) traceFiles.push_back(entry.path());
    ASSERT_EQ(traceFiles.size(), 1u);
    const std::vector<std::string> lines = TraceFileLines(ReadWholeFile(traceFiles[0].string()));
    ASSERT_EQ(lines.size(), 5001u);  // the banner with the default buffer length, then every line
    std::smatch header;
    ASSERT_TRUE(std::regex_match(lines[0], header, kTraceLineHeader)) << lines[0];
    EXPECT_EQ(header[4].str(), "------ rel_mount_host Inited ZURUREDU DConfig level=99  buflen=32  filename=" +
                                   traceFiles[0].string() + " ------");
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], header, kTraceLineHeader)) << lines[i];
        char expected[64];
        std::snprintf(expected, sizeof expected, "line %05zu of a trace that does not fit", i - 1);
        ASSERT_EQ(header[3].str(), "FULL          ");
        ASSERT_EQ(header[4].str(), expected);
    }
}

}  // namespace
