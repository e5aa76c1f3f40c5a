// A directory opened for clean-up on Windows: a file that a process writes
// is not deleted, and the directory cannot be renamed while it is open.
#include "test_env.h"
#include "win32_test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Win32OpenedDir, KeepsAWrittenFileAndItsDirectoryWhereItIs) {
    ScratchDir scratch;
    const std::string opened = scratch.file("opened");
    ASSERT_TRUE(CreateDirectoryA(opened.c_str(), nullptr));
    const std::string trace = opened + "\\20240101_120000.000_host_1_COMM.TRC";
    QDFileHandle writer = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(trace.c_str(), 1, &writer), QD_OK);
    QDOpenedDir dir = nullptr;
    ASSERT_EQ(QDOpenedDirOpen(opened.c_str(), &dir, nullptr), QD_OK);

    EXPECT_FALSE(MoveFileA(opened.c_str(), scratch.file("moved").c_str())) << "the open directory was renamed";
    QDEntryInfo info{};
    ASSERT_EQ(QDOpenedDirLook(dir, "20240101_120000.000_host_1_COMM.TRC", &info), QD_OK);
    EXPECT_EQ(QDOpenedDirRemoveFile(dir, "20240101_120000.000_host_1_COMM.TRC", info.identity), QD_E_SHARING);
    EXPECT_TRUE(std::filesystem::exists(trace));

    QDFileClose(writer);
    EXPECT_EQ(QDOpenedDirRemoveFile(dir, "20240101_120000.000_host_1_COMM.TRC", info.identity), QD_OK);
    EXPECT_FALSE(std::filesystem::exists(trace));
    QDOpenedDirClose(dir);
}

}  // namespace
