// Directory probe and creation statuses on Windows.
#include "test_env.h"
#include "win32_test_paths.h"

#include <gtest/gtest.h>

// Checks the exact status of QDDirOpen and QDDirCreate against real files and directories in a
// scratch directory. A handle comes back just when opening succeeds, and creation makes a single
// level.
TEST(Win32Dirs, OpenSucceedsOnlyForAnExistingDirectory) {
    ScratchDir scratch;
    std::string file = scratch.file("plain.txt");
    WriteWholeFile(file, "x");

    struct Case {
        std::string path;
        QDStatus status;
    };
    // Statuses without a name here are Windows error codes placed in the low 16 bits of
    // 0x80070000: 3 is a missing parent, 0x10B a path that is no directory.
    const Case cases[] = {
        {scratch.path(), QD_OK},
        {scratch.file("missing"), QD_E_NOT_FOUND},
        {scratch.file("missing\\deeper"), 0x80070003u},  // path not found
        {file, 0x8007010Bu},                               // not a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QDDirHandle handle = nullptr;
        EXPECT_EQ(QDDirOpen(AsU16(WidePath(c.path)), &handle), c.status);
        EXPECT_EQ(handle != nullptr, c.status == QD_OK);
        if (handle) QDDirClose(handle);
    }
}

TEST(Win32Dirs, CreateReportsExistingNamesAndMissingParents) {
    ScratchDir scratch;
    std::wstring dir = WidePath(scratch.file("logs"));
    EXPECT_EQ(QDDirCreate(AsU16(dir), 0770), QD_OK);
    EXPECT_NE(GetFileAttributesW(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(QDDirCreate(AsU16(dir), 0770), QD_E_ALREADY_EXISTS);
    EXPECT_EQ(QDDirCreate(AsU16(WidePath(scratch.file("a\\b"))), 0770), 0x80070003u);
    std::string file = scratch.file("taken");
    WriteWholeFile(file, "x");
    // A file holding the name gives the same status as a directory.
    EXPECT_EQ(QDDirCreate(AsU16(WidePath(file)), 0770), QD_E_ALREADY_EXISTS);
}
