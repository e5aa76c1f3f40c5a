// A trace directory on a full or a read-only file system: tracing goes on or
// turns off quietly, and the unload returns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "registry_sandbox.h"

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

}  // namespace
