// Bad input at the exported calls: null and empty texts where the interface
// allows null, messages of any length, lengths and buffer lengths at and past
// their limits. Every call returns, and what it writes is byte-exact.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "c_library_format.h"
#include "trace/dconfig.h"
#include "trace_fixture.h"

namespace {

int TraceWithArguments(const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = vDebugMessage(module, ZURUREDU_LEVEL_INFO, format, args);
    va_end(args);
    return result;
}

// One dump row as it must look: 16 columns, the dash after the eighth.
std::string ExpectedRow(const std::string& header, const unsigned char* bytes, size_t n) {
    std::string hex, text;
    for (size_t j = 0; j < 16; ++j) {
        if (j == 8) hex += "- ";
        char cell[4] = "   ";
        if (j < n) std::snprintf(cell, sizeof cell, "%02x ", bytes[j]);
        hex += cell;
        text += j < n ? (bytes[j] >= 0x20 && bytes[j] <= 0x7E ? static_cast<char>(bytes[j]) : '.') : ' ';
    }
    return header + "\t" + hex + " | " + text + "\n";
}

std::string ExpectedRows(const std::string& header, const std::vector<unsigned char>& data, size_t count) {
    std::string rows;
    for (size_t first = 0; first < count; first += 16) {
        rows += ExpectedRow(header, data.data() + first, count - first < 16 ? count - first : 16);
    }
    return rows;
}

// The title line as the platform's C library formats it; a line over 199
// characters keeps its first 198 and its line feed.
std::string TitleLine(const std::string& header, const char* title, const void* data, uint32_t length) {
    const std::string line =
        CLibraryFormat("%s%s @ %p (length=%lu):\n", header.c_str(), title, data, static_cast<unsigned long>(length));
    return line.size() > 199 ? line.substr(0, 198) + "\n" : line;
}

using ReliabilityInput = TraceFixture;

TEST_F(ReliabilityInput, NullAndEmptyModuleAndFormatGiveAWholeLine) {
    TraceWithArguments(nullptr, "null module");
    TraceWithArguments("", "empty module");
    TraceWithArguments("MOD", nullptr);
    TraceWithArguments("MOD", "");
    TraceWithArguments(nullptr, nullptr);
    EXPECT_EQ(Captured(), FixedHeader("") + "null module\n" + FixedHeader("") + "empty module\n" +
                              FixedHeader("MOD") + "\n" + FixedHeader("MOD") + "\n" + FixedHeader("") + "\n");
}

TEST_F(ReliabilityInput, MessagesOfZeroToTenThousandCharactersAreCutToOneLine) {
    const std::string header = FixedHeader("MOD");
    const size_t room = 398 - header.size();  // message characters a line can hold
    for (size_t n : {size_t(0), size_t(1), room - 2, room - 1, room, room + 1, size_t(1000), size_t(10000)}) {
        SCOPED_TRACE(n);
        const std::string message(n, 'm');
        DebugMessage("MOD", ZURUREDU_LEVEL_INFO, "%s", message.c_str());
        const std::string expected =
            n + header.size() <= 397 ? header + message + "\n" : header + message.substr(0, room) + "\n";
        EXPECT_EQ(Captured(), expected);
    }
}

TEST_F(ReliabilityInput, NullOrEmptyDataAndTitleOfADump) {
    const unsigned char bytes[4] = {'a', 'b', 'c', 'd'};
    debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "null data", nullptr, 4, 0);
    debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "no bytes", bytes, 0, 0);
    debug_dump_buffer(nullptr, ZURUREDU_LEVEL_INFO, nullptr, bytes, 4, 0);
    debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "", bytes, 4, 0);
    const std::vector<unsigned char> data(bytes, bytes + 4);
    EXPECT_EQ(Captured(), ExpectedRows(FixedHeader(""), data, 4) + "\n" +
                              TitleLine(FixedHeader("MOD"), "", bytes, 4) +
                              ExpectedRows(FixedHeader("MOD"), data, 4) + "\n");
}

struct DumpCase {
    uint32_t buflen;
    uint32_t length;
    size_t shown;  // bytes the rows show
};

class ReliabilityDumpLimits : public TraceFixture, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(ReliabilityDumpLimits, DumpShowsAtMostBuflenAndAtMost65520Bytes) {
    const DumpCase c = GetParam();
    std::vector<unsigned char> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    DConfig.buflen = c.buflen;
    // A length past the data is only given where buflen keeps the dump inside it.
    debug_dump_buffer("MOD", ZURUREDU_LEVEL_INFO, "limits", data.data(), c.length, 0);
    const std::string header = FixedHeader("MOD");
    EXPECT_EQ(Captured(), TitleLine(header, "limits", data.data(), c.length) +
                              ExpectedRows(header, data, c.shown) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReliabilityDumpLimits,
    ::testing::Values(DumpCase{0, 70000, 0}, DumpCase{1, 70000, 1}, DumpCase{65520, 70000, 65520},
                      DumpCase{65521, 70000, 65520}, DumpCase{0xFFFFFFFFu, 70000, 65520},
                      DumpCase{0xFFFFFFFFu, 17, 17}, DumpCase{4, 0xFFFFFFFFu, 4},
                      DumpCase{32, 0xFFFFFFFFu, 32}));

}  // namespace
