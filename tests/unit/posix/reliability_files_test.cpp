// What the library opens on Linux: never inherited by a program the host
// starts, never through a planted symbolic link; and store files that are
// garbage, cut short or hold a huge value.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "eventlog/trace_failure_internal.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"
#include "trace_lines.h"

namespace fs = std::filesystem;

namespace {

std::string StoreFile() { return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg"; }

TEST(ReliabilityFiles, NoDescriptorOfTheLibraryReachesAnExecutedProgram) {
    RegistrySandbox sandbox;
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", sandbox.scratch().path() + "/");
    ChildResult child = RunChild("rel_exec_host", {});
    ASSERT_EQ(child.exitCode, 0) << child.err;
    ASSERT_NE(child.out.find("/proc/"), std::string::npos) << "ls listed its own directory: " << child.out;
    EXPECT_EQ(child.out.find(sandbox.scratch().path()), std::string::npos) << child.out;
    EXPECT_EQ(child.out.find(std::getenv("QD_REGISTRY_DIR")), std::string::npos) << child.out;
    EXPECT_EQ(child.out.find(".TRC"), std::string::npos) << child.out;
}

TEST(ReliabilityFiles, TraceFileOpenRefusesALinkPlantedAtItsName) {
    ScratchDir dir;
    const std::string target = dir.file("target"), link = dir.file("20240703_090501.042_host_1_COMM.TRC");
    WriteWholeFile(target, "precious\n");
    fs::create_symlink(target, link);
    for (int append : {0, 1}) {
        QDFileHandle file = QD_NO_FILE;
        EXPECT_NE(QDTraceFileOpen(link.c_str(), append, &file), QD_OK) << "append=" << append;
        QDFileClose(file);
    }
    EXPECT_EQ(ReadWholeFile(target), "precious\n");
}

TEST(ReliabilityFiles, TheTraceDirectoryItselfMayBeALink) {
    RegistrySandbox sandbox;
    const std::string real = sandbox.scratch().file("real"), linked = sandbox.scratch().file("linked");
    fs::create_directories(real);
    fs::create_directory_symlink(real, linked);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", linked + "/");
    ChildResult child = RunChild("trace_host", {"1", "1"});
    ASSERT_EQ(child.exitCode, 0) << child.err;
    int files = 0;
    for (const auto& file : fs::directory_iterator(real)) {
        ++files;
        EXPECT_EQ(TraceFileLines(ReadWholeFile(file.path().string())).size(), 2u);
    }
    EXPECT_EQ(files, 1);
}

struct StoreCase {
    const char* name;
    std::string bytes;
    bool keptAsIs;        // the library leaves the file as it found it
    const char* modules;  // DConfig.modules after the load
    uint32_t level;       // DConfig.level after the load
};

class ReliabilityStoreFile : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ReliabilityStoreFile, LoadingFromItNeitherCrashesNorTracesBrokenSettings) {
    RegistrySandbox sandbox;
    // These stores hold no "EventLogDirectory" (some cannot be read at all),
    // so a report of the load would go to the machine's own log directory:
    // this process reports nothing while it loads from them.
    ResetTraceFailureInteractiveCache(InteractiveProcessQuery);
    WriteWholeFile(StoreFile(), GetParam().bytes);
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    ResetToNotLoaded();
    LoadTraceConfig();
    EXPECT_NE(DConfig.state, ZURUREDU_STATE_NOT_LOADED);
    EXPECT_STREQ(DConfig.modules, GetParam().modules);
    EXPECT_EQ(DConfig.level, GetParam().level);
    if (GetParam().keptAsIs) {
        EXPECT_EQ(ReadWholeFile(StoreFile()), GetParam().bytes);
    } else {
        // Rewritten with the defaults of what was missing; what it held is kept.
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Modules"), std::string(GetParam().modules));
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Append"), "yes");
    }
    ResetToNotLoaded();
    ResetTraceFailureInteractiveCache(nullptr);
}

const char kGarbage[] = "\x00\xff\xfe garbage \x80\r\n[[[\"=";
const std::string kFormat = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\r\n";

// A file that cannot be parsed is never written: the load uses the starting
// values. One that parses gives its values, however odd their text.
INSTANTIATE_TEST_SUITE_P(
    Stores, ReliabilityStoreFile,
    ::testing::Values(
        StoreCase{"Garbage", std::string(kGarbage, sizeof kGarbage - 1), true, "all", 0},
        StoreCase{"CutInAValue", kFormat + kKey + "\"Trace Level\"=\"verb", true, "all", 0},
        StoreCase{"CutInAHeader", kFormat + "[HKEY_LOCAL_MACHINE\\Software\\Kol", true, "all", 0},
        // A value too long to read counts as missing: its default is written over it.
        StoreCase{"HugeValue", kFormat + kKey + "\"Trace Modules\"=\"" + std::string(1 << 20, 'a') + "\"\r\n", false,
                  "all", 0},
        StoreCase{"NonAsciiEscapesAndSeparators",
                  kFormat + kKey + "\"Trace Modules\"=\"Z\xC3\xBCrich,\\\"q\\\" \\\\ ;[x]\"\r\n" +
                      "\"Trace Level\"=\"\xE2\x80\x8Bverbose\"\r\n",
                  false, "Z\xC3\xBCrich,\"q\" \\ ;[x]", 0},
        StoreCase{"InvalidUtf8", kFormat + kKey + "\"Trace Modules\"=\"a\xFF\xFE\"\r\n", true, "all", 0}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

}  // namespace
