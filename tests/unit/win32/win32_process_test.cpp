// Process name and host name on Windows.
#include "qd_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

TEST(Win32Process, NameIsTheExecutableFileName) {
    char name[260];
    ASSERT_EQ(QDProcessGetName(QDProcessGetID(), name, sizeof name), QD_OK);
    EXPECT_STREQ(name, "zururedu_tests.exe");
}

TEST(Win32Process, NameThatDoesNotFitOrAnotherProcessFails) {
    char name[18];  // one byte short of "zururedu_tests.exe"
    EXPECT_EQ(QDProcessGetName(QDProcessGetID(), name, sizeof name), QD_E_MORE_DATA);
    EXPECT_STREQ(name, "");
    EXPECT_NE(QDProcessGetName(QDProcessGetID() + 4, name, sizeof name), QD_OK);
}

TEST(Win32Process, HostNameIsTheComputerName) {
    wchar_t expected[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(expected, &length));

    char16_t host[40];
    ASSERT_EQ(QDGetHostName(host, 40), QD_OK);
    EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(host)), std::wstring(expected));
    EXPECT_NE(QDGetHostName(host, length), QD_OK) << "no room for the terminator";
}
