// The settings loader against a store file written by hand: values that are
// not strings count as missing, and everything else in the file survives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/syscalls.h"
#include "registry_sandbox.h"
#include "saved_dconfig.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"

namespace {

TEST(SettingsStoreFile, NonStringValuesAreReplacedAndTheRestSurvives) {
    RegistrySandbox sandbox;
    const SavedDConfig saved;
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
}

// Reads of the store file itself (the descriptor's path is the store's).
int g_storeReads = 0;
std::string g_storePath;
ssize_t CountingRead(int fd, void* bytes, size_t count) {
    char link[4096];
    ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (length > 0 && std::string(link, static_cast<size_t>(length)) == g_storePath) ++g_storeReads;
    return read(fd, bytes, count);
}

// A load whose six values are all there parses the store once: one read of
// the file's bytes and one that meets its end, not two for each value. A
// file replaced meanwhile is read again.
TEST(SettingsStoreFile, ALoadReadsTheStoreOnce) {
    RegistrySandbox sandbox;
    const SavedDConfig saved;
    g_storePath = std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg";
    const std::string settings =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
        "\"Trace Level\"=\"none\"\n"
        "\"Trace Modules\"=\"all\"\n"
        "\"Trace Directory\"=\"" + sandbox.scratch().path() + "/\"\n"
        "\"Trace with OutputDebugString\"=\"no\"\n"
        "\"Trace Append\"=\"yes\"\n";
    for (const char* buflen : {"16", "8"}) {
        WriteWholeFile(g_storePath + ".new", settings + "\"Trace Buffer Length\"=\"" + buflen + "\"\n");
        std::filesystem::rename(g_storePath + ".new", g_storePath);
        ResetToNotLoaded();
        g_storeReads = 0;
        qdsyscall::SetSystemCall("read", reinterpret_cast<qdsyscall::Pointer>(&CountingRead));
        LoadTraceConfig();
        qdsyscall::SetSystemCall("read", nullptr);
        EXPECT_EQ(g_storeReads, 2) << buflen;
        EXPECT_EQ(DConfig.buflen, std::stoul(buflen));
    }
}

// The store of an empty settings key after one load: exactly the six
// defaults, each with its whole text, in the order they were read.
TEST(SettingsStoreFile, AnEmptyKeyGetsExactlyTheSixDefaults) {
    RegistrySandbox sandbox;
    const SavedDConfig saved;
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
}

}  // namespace
