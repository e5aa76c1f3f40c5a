// The executable's file name from the portability layer, narrow and UTF-16,
// against the test program's own name and path, on both backends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "eventlog_test_helpers.h"
#include "platform/qd_platform.h"

namespace {

// The test program's file name, as the build names it on this platform.
const std::string kOwnName = std::string("zururedu_tests") + (QD_PATH_SEPARATOR == '\\' ? ".exe" : "");
const char kGuard = '#';

TEST(ProcessName, ANameIsWholeOrTheBufferIsLeftEmpty) {
    const uint32_t length = static_cast<uint32_t>(kOwnName.size());
    const struct {
        const char* what;
        uint32_t size;
        QDStatus status;
        std::string name;
    } cases[] = {
        {"room to spare", 260, QD_OK, kOwnName},
        {"the name and its terminator exactly", length + 1, QD_OK, kOwnName},
        {"one byte short", length, QD_E_MORE_DATA, ""},
        {"room for the terminator only", 1, QD_E_MORE_DATA, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buffer(c.size + 1, kGuard);  // one byte past the size
        EXPECT_EQ(QDProcessGetName(QDProcessGetID(), buffer.data(), c.size), c.status);
        EXPECT_EQ(std::string(buffer.data()), c.name);
        EXPECT_EQ(buffer[c.size], kGuard) << "written past the size";
    }
}

// Wrong arguments fail alike on both platforms: the HRESULT of ERROR_INVALID_PARAMETER.
constexpr QDStatus kInvalidParameter = 0x80070057u;

TEST(ProcessName, AnotherProcessOrNoBufferFails) {
    char name[260];
    name[0] = kGuard;
    EXPECT_EQ(QDProcessGetName(QDProcessGetID() + 4, name, sizeof name), kInvalidParameter);
    EXPECT_EQ(name[0], 0) << "a failure leaves the buffer empty";
    name[0] = kGuard;
    EXPECT_EQ(QDProcessGetName(QDProcessGetID(), name, 0), kInvalidParameter);
    EXPECT_EQ(name[0], kGuard) << "a buffer of no bytes is not written";
    EXPECT_EQ(QDProcessGetName(QDProcessGetID(), nullptr, sizeof name), kInvalidParameter);
}

TEST(Mutex, CreateWithoutAPlaceForTheHandleFails) {
    EXPECT_EQ(QDMutexCreate("zururedu::test.no-handle", 0, nullptr), kInvalidParameter);
}

// The UTF-16 name needs room for the whole path: a path that does not fit
// gives no name, however short the name is.
TEST(ProcessName, TheWideNameNeedsRoomForTheWholePath) {
    const uint32_t pathLength = static_cast<uint32_t>(Wide(TestBinDir() + kOwnName).size());
    const std::u16string name = Wide(kOwnName);
    const struct {
        const char* what;
        uint32_t size;
        QDStatus status;
        std::u16string name;
    } cases[] = {
        {"room to spare", pathLength + 100, QD_OK, name},
        {"the path and its terminator exactly", pathLength + 1, QD_OK, name},
        {"one unit short of the path", pathLength, QD_E_FAIL, u""},
        {"room for the name but not the path", static_cast<uint32_t>(name.size()) + 1, QD_E_FAIL, u""},
        {"room for the terminator only", 1, QD_E_FAIL, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char16_t> buffer(c.size + 1, u'#');
        EXPECT_EQ(QDProcessGetNameW(buffer.data(), c.size), c.status);
        EXPECT_EQ(std::u16string(buffer.data()), c.name);
        EXPECT_EQ(buffer[c.size], u'#') << "written past the size";
    }
    EXPECT_NE(QDProcessGetNameW(nullptr, 0), QD_OK);
}

}  // namespace
