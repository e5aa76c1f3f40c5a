// The host name on Windows (the process name: process_name_test.cpp).
#include "platform/qd_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

TEST(Win32Process, HostNameIsTheComputerName) {
    wchar_t expected[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(expected, &length));

    char16_t host[40];
    ASSERT_EQ(QDGetHostName(host, 40), QD_OK);
    EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(host)), std::wstring(expected));
    // GetComputerNameW left the name's length without its terminator in `length`, so this capacity
    // is one cell short: a name of 4 characters needs 5.
    EXPECT_NE(QDGetHostName(host, length), QD_OK) << "no room for the terminator";
}
