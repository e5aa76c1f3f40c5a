// A directory opened for clean-up on Linux stays the one that was opened:
// moved away, with a symbolic link or another directory put at its path,
// its looks and removals still go to it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/qd_platform.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenedDirMoved, LooksAndRemovesInTheDirectoryThatWasOpened) {
    ScratchDir scratch;
    const std::string opened = scratch.file("opened"), moved = scratch.file("moved"), elsewhere = scratch.file("else");
    fs::create_directory(opened);
    fs::create_directory(elsewhere);
    WriteWholeFile(opened + "/file", "opened");
    WriteWholeFile(elsewhere + "/file", "elsewhere");
    QDOpenedDir dir = nullptr;
    ASSERT_EQ(QDOpenedDirOpen(opened.c_str(), &dir, nullptr), QD_OK);
    fs::rename(opened, moved);
    fs::create_directory_symlink(elsewhere, opened);

    QDEntryInfo info{};
    ASSERT_EQ(QDOpenedDirLook(dir, "file", &info), QD_OK);
    char path[256];
    ASSERT_TRUE(QDOpenedDirPathOf(dir, "file", path, sizeof path));
    EXPECT_EQ(ReadWholeFile(path), "opened");
    EXPECT_EQ(QDOpenedDirRemoveFile(dir, "file", info.identity), QD_OK);
    QDOpenedDirClose(dir);
    EXPECT_FALSE(fs::exists(moved + "/file"));
    EXPECT_EQ(ReadWholeFile(elsewhere + "/file"), "elsewhere");

    QDEntryKind found = QDEntryKind::kDirectory;
    EXPECT_EQ(QDOpenedDirOpen((opened + "/").c_str(), &dir, &found), QD_E_ACCESS_DENIED) << "a link, with a trailing /";
    EXPECT_EQ(found, QDEntryKind::kLink);
}

}  // namespace
