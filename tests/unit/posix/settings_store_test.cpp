// The settings loader against a store file written by hand: values that are
// not strings count as missing, and everything else in the file survives.
#include <gtest/gtest.h>

#include <string>

#include "registry_sandbox.h"
#include "trace/dconfig.h"
#include "trace_fixture.h"

namespace {

TEST(SettingsStoreFile, NonStringValuesAreReplacedAndTheRestSurvives) {
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    const DConfigRecord saved = DConfig;
    RegistrySandbox sandbox;
    const std::string store = std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg";
    const std::string dir = sandbox.scratch().path() + "/";
    const std::string head =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "; kept by every write\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Product]\n"
        "\"Counter\"=dword:0000002a\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n";
    WriteWholeFile(store, head +
                              "\"Trace Level\"=dword:00000063\n"
                              "\"Trace Modules\"=hex:41,00,00,00\n"
                              "\"Trace Directory\"=\"" + dir + "\"\n"
                              "\"Trace with OutputDebugString\"=\"no\"\n"
                              "\"Trace Append\"=\"yes\"\n"
                              "\"Trace Buffer Length\"=\"16\"\n");
    ResetToNotLoaded();
    LoadTraceConfig();
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_STREQ(DConfig.modules, "all");
    EXPECT_EQ(DConfig.buflen, 16u);
    EXPECT_EQ(ReadWholeFile(store), head +
                                        "\"Trace Level\"=\"none\"\n"
                                        "\"Trace Modules\"=\"all\"\n"
                                        "\"Trace Directory\"=\"" + dir + "\"\n"
                                        "\"Trace with OutputDebugString\"=\"no\"\n"
                                        "\"Trace Append\"=\"yes\"\n"
                                        "\"Trace Buffer Length\"=\"16\"\n");
    ResetToNotLoaded();
    const QDMutexHandle mutex = DConfig.mutex;
    DConfig = saved;
    DConfig.mutex = mutex;
}

// The store of an empty settings key after one load: exactly the six
// defaults, each with its whole text, in the order they were read.
TEST(SettingsStoreFile, AnEmptyKeyGetsExactlyTheSixDefaults) {
    if (DConfig.mutex == QD_NO_MUTEX) CreateTraceMutex();
    const DConfigRecord saved = DConfig;
    RegistrySandbox sandbox;
    const std::string store = std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg";
    const std::string install = sandbox.scratch().file("install");
    const std::string head =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client]\n"
        "\"InstallData\"=\"" + install + "\"\n";
    WriteWholeFile(store, head);
    ResetToNotLoaded();
    LoadTraceConfig();
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_EQ(ReadWholeFile(store), head +
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
                                        "\"Trace with OutputDebugString\"=\"no\"\n"
                                        "\"Trace Level\"=\"none\"\n"
                                        "\"Trace Modules\"=\"all\"\n"
                                        "\"Trace Append\"=\"yes\"\n"
                                        "\"Trace Directory\"=\"" + install + "/logs/\"\n"
                                        "\"Trace Buffer Length\"=\"32\"\n");
    ResetToNotLoaded();
    const QDMutexHandle mutex = DConfig.mutex;
    DConfig = saved;
    DConfig.mutex = mutex;
}

}  // namespace
