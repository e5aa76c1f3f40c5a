// An executable whose path is not UTF-8 (a Latin-1 file name): the narrow
// name is the name the process was started under, bytes as they are; the
// UTF-16 name, which must be the whole path converted, is not given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qd_platform.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

const char kNameVariable[] = "ZURUREDU_PROCESS_NAME";

TEST(ProcessNameFallbackHelper, NameThatIsNotUtf8) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of APathThatIsNotUtf8KeepsItsBytesInTheNarrowName";
    char name[260];
    ASSERT_EQ(QDProcessGetName(QDProcessGetID(), name, sizeof name), QD_OK);
    EXPECT_EQ(std::string(name), std::getenv(kNameVariable));
    char16_t wide[1024] = {u'#'};
    EXPECT_EQ(QDProcessGetNameW(wide, 1024), QD_E_FAIL);
    EXPECT_EQ(wide[0], 0);
}

TEST(ProcessNameFallback, APathThatIsNotUtf8KeepsItsBytesInTheNarrowName) {
    const std::string program = CopyOfTestProgram("caf\xE9_tests");
    ChildResult result =
        RunHelperTest(program, "ProcessNameFallbackHelper.NameThatIsNotUtf8", {{kNameVariable, program}});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

}  // namespace
