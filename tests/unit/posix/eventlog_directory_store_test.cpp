// The log directory when the machine's store cannot be written (a store file
// that does not parse is never written): the derived path is not recorded,
// and then not created either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "eventlog/log_directory.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

TEST(EventlogDirectoryStore, AFailedRecordIsTheResultAndCreatesNoDirectory) {
    RegistrySandbox sandbox;
    const std::string install = sandbox.scratch().file("prog");
    // The install information in the user's store, which stays readable.
    ASSERT_TRUE(RegistrySandbox::Set(1, kClientInstallKey, "InstallData", install));
    const std::string store = std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg";
    const std::string garbage = "not a registry file\r\n[[\"=\r\n";
    WriteWholeFile(store, garbage);

    char16_t buffer[280];
    const uint32_t status = GetEventLogDirectory(buffer, 280);
    const std::string derived = install + "/logs";
    EXPECT_EQ(Utf8(buffer), derived);
    EXPECT_FALSE(std::filesystem::exists(derived));
    EXPECT_EQ(ReadWholeFile(store), garbage);
    // The status of that very write, made again.
    const std::u16string path = Wide(derived);
    const uint32_t written = QDRegistrySetValue(4, u"SOFTWARE\\Kolvane\\Vesk\\Event Log", u"EventLogDirectory",
                                                QD_REG_STRING, path.c_str(),
                                                static_cast<uint32_t>(2 * path.size()));
    EXPECT_NE(written, 0u);
    EXPECT_EQ(status, written);
}

}  // namespace
