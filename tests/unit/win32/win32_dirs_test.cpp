// Directory probe and creation statuses on Windows.
#include "win32_test_paths.h"

#include <gtest/gtest.h>

TEST(Win32Dirs, OpenSucceedsOnlyForAnExistingDirectory) {
    ScratchDir scratch;
    std::wstring file = scratch.Child(L"plain.txt");
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);

    struct Case {
        std::wstring path;
        QDStatus status;
    };
    const Case cases[] = {
        {scratch.path(), QD_OK},
        {scratch.Child(L"missing"), QD_E_NOT_FOUND},
        {scratch.Child(L"missing\\deeper"), 0x80070003u},  // path not found
        {file, 0x8007010Bu},                               // not a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AsciiPath(c.path));
        QDDirHandle handle = nullptr;
        EXPECT_EQ(QDDirOpen(AsU16(c.path), &handle), c.status);
        EXPECT_EQ(handle != nullptr, c.status == QD_OK);
        if (handle) QDDirClose(handle);
    }
}

TEST(Win32Dirs, CreateReportsExistingAndMissingParents) {
    ScratchDir scratch;
    std::wstring dir = scratch.Child(L"logs");
    EXPECT_EQ(QDDirCreate(AsU16(dir), 0770), QD_OK);
    EXPECT_NE(GetFileAttributesW(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(QDDirCreate(AsU16(dir), 0770), QD_E_ALREADY_EXISTS);
    EXPECT_EQ(QDDirCreate(AsU16(scratch.Child(L"a\\b")), 0770), 0x80070003u);
}
