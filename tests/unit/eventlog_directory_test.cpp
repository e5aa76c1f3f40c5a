// Where the product event log lives: the registry value, its derivation and
// the creation of the directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "eventlog/log_directory.h"
#include "eventlog_test_helpers.h"
#include "registry_sandbox.h"

namespace fs = std::filesystem;

namespace {

// The value under kEventLogKey that a lookup reads first and that a derived directory is written
// back to.
const char kValue[] = "EventLogDirectory";
const std::string kSep(1, QD_PATH_SEPARATOR);

// Each test arranges registry values, calls Resolve() and then looks at three results: the
// returned path, the value left in the registry and the directory on disk.
class EventlogDirectory : public ::testing::Test {
protected:
    // GetEventLogDirectory with the buffer size the event log uses.
    std::string Resolve(uint32_t* status = nullptr) {
        // The capacity is passed in characters, not bytes, and must match the array.
        char16_t buffer[280];
        uint32_t result = GetEventLogDirectory(buffer, 280);
        if (status) *status = result;
        return Utf8(buffer);
    }
    static std::optional<std::string> Recorded() { return RegistrySandbox::Get(4, kEventLogKey, kValue); }
    static void SetInstall(const char* value, const std::string& path) {
        // A failing ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(RegistrySandbox::Set(4, kClientInstallKey, value, path));
    }

    RegistrySandbox sandbox;
};

TEST_F(EventlogDirectory, TheConfiguredValueIsUsedAsReadAndCreated) {
    // Two levels are missing here, the parent and the logs directory below it, so one lookup has
    // to create both.
    std::string configured = sandbox.scratch().file("configured") + kSep + "logs";
    ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, kValue, configured));
    SetInstall("InstallData", sandbox.scratch().file("ignored"));
    // Starts at a value other than success, so the check below shows that a status was really
    // returned.
    uint32_t status = 1;
    EXPECT_EQ(Resolve(&status), configured);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(fs::is_directory(configured));
    EXPECT_EQ(Recorded(), configured);
}

TEST_F(EventlogDirectory, AnEmptyValueCountsAsRead) {
    ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, kValue, ""));
    // The empty string comes back unchanged: no install path is tried and nothing new is recorded.
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(Recorded(), "");
}

TEST_F(EventlogDirectory, DerivedFromInstallDataThenInstallDirAndRecorded) {
    const struct {
        const char* value;
    } cases[] = {{"InstallData"}, {"InstallDir"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The previous round recorded its derived path, which would now be used as the configured
        // value. InstallData goes too, because it comes before InstallDir: in the second round
        // only InstallDir is left, and the result is prog-InstallDir with logs below it.
        RegistrySandbox::Remove(4, kEventLogKey, kValue);
        RegistrySandbox::Remove(4, kClientInstallKey, "InstallData");
        std::string install = sandbox.scratch().file(std::string("prog-") + c.value);
        SetInstall(c.value, install);
        std::string expected = install + kSep + "logs";
        EXPECT_EQ(Resolve(), expected);
        EXPECT_EQ(Recorded(), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
}

TEST_F(EventlogDirectory, AValueTooLongForTheReadIsDerivedAgain) {
    // The read's budget is 274 bytes: 136 characters and the terminator.
    std::string base = sandbox.scratch().path() + kSep;
    // Padding brings the whole path to 136 characters: 136 * 2 + 2 = 274 bytes just fits, while
    // 137 characters need 276. The scratch path has to be shorter than 136 characters, or the
    // unsigned subtraction wraps around.
    std::string fits = base + std::string(136 - base.size(), 'f');
    std::string tooLong = base + std::string(137 - base.size(), 'g');
    ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, kValue, fits));
    EXPECT_EQ(Resolve(), fits);
    ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, kValue, tooLong));
    std::string install = sandbox.scratch().file("prog");
    SetInstall("InstallData", install);
    EXPECT_EQ(Resolve(), install + kSep + "logs");
    // The overlong value is replaced by the derived path, so the next lookup can read it.
    EXPECT_EQ(Recorded(), install + kSep + "logs");
}

TEST_F(EventlogDirectory, WithoutInstallInformationTheSystemLogDirectory) {
    RegistrySandbox::Remove(4, kEventLogKey, kValue);
    char16_t windows[280] = {};
    // This call returns zero on failure, the reverse of the event log functions, where zero is
    // success.
    ASSERT_NE(QDSystemLogDirectoryW(windows, 280), 0u);
    EXPECT_EQ(Resolve(), Utf8(windows));
    EXPECT_EQ(Recorded(), Utf8(windows));
}

TEST(EventlogCreateDirectoryPath, WalksFromAnExistingPrefix) {
    ScratchDir dir;
    fs::create_directories(dir.file("a"));
    // Only a exists, so the walk has to create b before c.
    std::string deep = dir.file("a") + kSep + "b" + kSep + "c";
    EXPECT_EQ(CreateDirectoryPath(Wide(deep).c_str()), 0u);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(CreateDirectoryPath(Wide(deep).c_str()), 0u);  // exists: the probe answers
}

TEST(EventlogCreateDirectoryPath, APathEndingInASeparator) {
    ScratchDir dir;
    std::string path = dir.file("x") + kSep + "y" + kSep;
    uint32_t status = CreateDirectoryPath(Wide(path).c_str());
    // Both statuses are accepted for the trailing separator; what counts is that x and y exist
    // afterwards.
    EXPECT_TRUE(status == 0 || status == QD_E_ALREADY_EXISTS) << std::hex << status;
    EXPECT_TRUE(fs::is_directory(dir.file("x") + kSep + "y"));
}

TEST(EventlogCreateDirectoryPath, SeparatorsAreThePlatformsOwn) {
    // A backslash separates levels only where the platform says so.
    // The missing parent k makes the walk necessary.
    ScratchDir dir;
    std::string k = dir.file("k") + kSep;
    EXPECT_EQ(CreateDirectoryPath(Wide(k + "m\\n").c_str()), 0u);
    // The same string gives two levels, m and n, or one directory whose name contains the
    // backslash. In the second case a directory m must not appear.
    if (QDIsPathSeparatorW(u'\\')) {
        EXPECT_TRUE(fs::is_directory(k + "m" + kSep + "n"));
    } else {
        EXPECT_TRUE(fs::is_directory(k + "m\\n"));
        EXPECT_FALSE(fs::exists(k + "m"));
    }
}

TEST(EventlogCreateDirectoryPath, AFileInTheWayEndsTheWalk) {
    ScratchDir dir;
    WriteWholeFile(dir.file("plain"), "x");
    std::string path = dir.file("plain") + kSep + "a" + kSep + "b";
    uint32_t status = CreateDirectoryPath(Wide(path).c_str());
    // The error has to be a distinct one: neither success, nor the code for an existing directory,
    // nor denied access. The file in the way keeps its content.
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, QD_E_ALREADY_EXISTS);
    EXPECT_NE(status, QD_E_ACCESS_DENIED);
    EXPECT_EQ(ReadWholeFile(dir.file("plain")), "x");
}

}  // namespace
