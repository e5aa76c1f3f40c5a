// Trace lines: header, cut and newline rules, gates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "saved_dconfig.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"
#include "trace_fixture.h"

namespace {

// Checks what one DebugMessage call writes, from the header to the gates that can drop the line.
// The header is first formatted alone by FormatTraceHeader, with the times and ids given by the
// test. The fixture tests then build the expected text as FixedHeader plus the message and compare
// it with Captured(), which has to hand back just the output of the latest call. The gate tests
// set DConfig directly and look at whether a line came out, or ask TraceLevelPasses and
// TraceEnabled.
struct HeaderCase {
    const char* name;
    QDLocalTime time;
    uint32_t pid, tid;
    const char* module;
    const char* expected;
};

TEST(TraceHeader, FormatsEveryFieldExactly) {
    // The date prints as year, day, month: {2024, 3, 4, 7, ...} gives 2024/07/03, and the 4 in
    // third place is printed nowhere. Number widths are minimums, so 1000 milliseconds print as
    // four digits, while the module is padded or cut to exactly 14 characters.
    const HeaderCase cases[] = {
        {"day before month", {2024, 3, 4, 7, 9, 5, 1, 42}, 1234, 4242, "NETWORK",
         "2024/07/03 09:05:01.042 [001234,004242]NETWORK        - "},
        {"long module cut at 14", {2026, 12, 2, 22, 23, 59, 59, 999}, 1, 2, "ABCDEFGHIJKLMNOPQ",
         "2026/22/12 23:59:59.999 [000001,000002]ABCDEFGHIJKLMN - "},
        {"seven-digit ids grow the header", {2024, 1, 1, 1, 0, 0, 0, 0}, 1234567, 7654321, "M",
         "2024/01/01 00:00:00.000 [1234567,7654321]M              - "},
        {"null module is empty", {999, 1, 0, 2, 3, 4, 5, 6}, 0, 0, nullptr,
         "0999/02/01 03:04:05.006 [000000,000000]               - "},
        {"numbers wider than their fields", {12345, 11, 0, 30, 23, 0, 0, 1000}, 4294967295u,
         4294967295u, "",
         "12345/30/11 23:00:00.1000 [4294967295,4294967295]               - "},
    };
    for (const HeaderCase& c : cases) {
        char out[kMaxTraceHeaderLength + 1];
        size_t n = FormatTraceHeader(out, c.time, c.pid, c.tid, c.module);
        // Building the string from n checks the returned length together with the text.
        EXPECT_EQ(std::string(out, n), c.expected) << c.name;
    }
}

class TraceLine : public TraceFixture {};

TEST_F(TraceLine, LengthAndNewlineRules) {
    const std::string h = FixedHeader("MOD");
    // 24 characters of date and time with their spaces, 15 of ids in brackets, 14 of module and 3
    // of " - ".
    ASSERT_EQ(h.size(), 56u);
    // The text before the closing newline is limited to 398 characters, so this header leaves 342.
    // A shorter message gets a newline if it lacks one. A message that reaches the limit is cut
    // there and gets one whatever its last character is: 341 letters and a newline fill the 342,
    // so that line ends in two newlines and is 399 long.
    const size_t room = 398 - h.size();  // message characters that fit before the newline
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    } cases[] = {
        {"empty message", "", h + "\n"},
        {"plain message", "hello 42", h + "hello 42\n"},
        {"ends in a newline", "done\n", h + "done\n"},
        {"only a newline", "\n", h + "\n"},
        {"one short of the cut", std::string(room - 1, 'a'), h + std::string(room - 1, 'a') + "\n"},
        {"newline at the cut gets a second one", std::string(room - 1, 'b') + "\n",
         h + std::string(room - 1, 'b') + "\n\n"},
        {"exactly fits", std::string(room, 'c'), h + std::string(room, 'c') + "\n"},
        {"one over", std::string(room + 1, 'd'), h + std::string(room, 'd') + "\n"},
        {"far over", std::string(5000, 'e'), h + std::string(room, 'e') + "\n"},
        {"newline kept inside the cut", std::string(room - 1, 'f') + "\n\n",
         h + std::string(room - 1, 'f') + "\n\n"},
    };
    for (const Case& c : cases) {
        DebugMessage("MOD", 10, "%s", c.message.c_str());
        std::string line = Captured();
        EXPECT_EQ(line, c.expected) << c.name;
        EXPECT_LE(line.size(), 399u) << c.name;
    }
}

TEST_F(TraceLine, FormatsArgumentsLikePrintf) {
    DebugMessage("NETWORK", 10, "sent %d bytes to %s", 512, "db01");
    EXPECT_EQ(Captured(), FixedHeader("NETWORK") + "sent 512 bytes to db01\n");
}

TEST_F(TraceLine, SevenDigitIdsLeaveLessRoomForTheMessage) {
    // The line's process id comes from DConfig.pid. One more digit in each id makes the header 58
    // long and leaves 340 characters for the message.
    DConfig.pid = 1234567;
    SetFixedThreadId(7654321);
    const std::string h = FixedHeader("MOD", 1234567, 7654321);
    ASSERT_EQ(h.size(), 58u);
    DebugMessage("MOD", 10, "%s", std::string(1000, 'x').c_str());
    EXPECT_EQ(Captured(), h + std::string(398 - h.size(), 'x') + "\n");
}

TEST_F(TraceLine, GatesDropTheLine) {
    // Each refused row fails for a single reason, with the other gates open. The level -1 arrives
    // as 4294967295, which is above 99 in an unsigned comparison.
    struct Case {
        const char* name;
        int32_t state;
        const char* traceFile;
        uint16_t toDebugger;
        uint32_t configured, level;
        const char* modules;
        bool written;
    } cases[] = {
        {"everything passes", 0, "f", 0, 10, 10, "all", true},
        {"state off", 2, "f", 0, 99, 1, "all", false},
        {"no sink", 0, "", 0, 99, 1, "all", false},
        {"level above the configured one", 0, "f", 0, 10, 11, "all", false},
        {"configured level none", 0, "f", 0, 0, 0, "all", false},
        {"message level 0 passes when tracing is on", 0, "f", 0, 1, 0, "all", true},
        {"negative level never passes", 0, "f", 0, 99, static_cast<uint32_t>(-1), "all", false},
        {"module filtered out", 0, "f", 0, 99, 1, "OTHER", false},
    };
    for (const Case& c : cases) {
        // All five fields are set for each row, so no row depends on the one before it.
        DConfig.state = c.state;
        std::strcpy(DConfig.traceFile, c.traceFile);
        DConfig.toDebugger = c.toDebugger;
        DConfig.level = c.configured;
        std::strcpy(DConfig.modules, c.modules);
        DebugMessage("MOD", c.level, "x");
        EXPECT_EQ(!Captured().empty(), c.written) << c.name;
    }
}

TEST(TraceLevelGate, ComparesUnsigned) {
    const SavedDConfig saved;
    struct Case {
        // A level passes when the configured level is not 0 and the level is not above it, so 0
        // against 0 is refused but 0 against 10 passes.
        uint32_t configured, level;
        bool passes;
    } cases[] = {{0, 0, false}, {0, 1, false}, {10, 0, true}, {10, 10, true}, {10, 11, false},
                 {99, 99, true}, {99, 0xFFFFFFFFu, false}, {1, 1, true}};
    for (const Case& c : cases) {
        DConfig.level = c.configured;
        EXPECT_EQ(TraceLevelPasses(c.level), c.passes) << c.configured << " " << c.level;
        EXPECT_EQ(TraceEnabled(), c.configured != 0);
    }
}

}  // namespace
