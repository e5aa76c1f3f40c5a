// Hex dumps, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_library_format.h"
#include "platform/trace_heap.h"
#include "trace/dconfig.h"
#include "trace_fixture.h"

namespace {

// The address as the platform's C library writes it.
std::string Address(const void* p) { return CLibraryFormat("%p", p); }

// One dump row, built column by column from its definition.
std::string Row(const std::string& header, const unsigned char* bytes, size_t n) {
    // Each byte takes three columns, and the second half starts at 26 to leave room for the dash
    // at 24. Byte 7 lands at 21, byte 8 at 26 and byte 15 at 47, which leaves column 49 blank. A
    // short row keeps its full width because both columns start out as blanks.
    std::string hex(50, ' '), text(16, ' ');
    hex[24] = '-';
    static const char digits[] = "0123456789abcdef";
    for (size_t j = 0; j < n; ++j) {
        size_t at = j < 8 ? 3 * j : 26 + 3 * (j - 8);
        hex[at] = digits[bytes[j] >> 4];
        hex[at + 1] = digits[bytes[j] & 15];
        text[j] = (bytes[j] >= 0x20 && bytes[j] <= 0x7e) ? static_cast<char>(bytes[j]) : '.';
    }
    return header + "\t" + hex + " | " + text + "\n";
}

// Works out the whole expected dump apart from the library, using the fixture's fixed header for
// every line.
class BufferDump : public TraceFixture {
protected:
    std::string Expected(const char* title, const unsigned char* data, uint32_t length,
                         uint32_t count) {
        const std::string h = FixedHeader("DUMP");
        std::string out;
        // A null title drops the title line, while an empty one still shows the address and
        // length.
        if (title) {
            out = h + title + " @ " + Address(data) + " (length=" + std::to_string(length) + "):\n";
            if (out.size() > 199) {  // cut to 198 characters; the line feed stays
                out.resize(198);
                out += "\n";
            }
        }
        for (uint32_t first = 0; first < count; first += 16) {
            out += Row(h, data + first, count - first < 16 ? count - first : 16);
        }
        // The closing blank line belongs to a dump that wrote something; no title and a count of 0
        // expect no output at all.
        if (!out.empty()) out += "\n";
        return out;
    }
};

TEST_F(BufferDump, WholeDumps) {
    std::vector<unsigned char> data(300);
    // 37 is odd, so the first 256 bytes run through every byte value once and test both printable
    // and unprintable text.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 1);
    // The count is the number of bytes that should be shown, the smaller of length and buflen:
    // length 300 with buflen 32 shows 32.
    struct Case {
        const char* name;
        const char* title;
        uint32_t length, buflen, count;
    } cases[] = {
        {"buflen 0 with a title", "T", 20, 0, 0},
        {"buflen 0 without a title", nullptr, 20, 0, 0},
        {"multiple of 16", "sixteen", 32, 64, 32},
        {"not a multiple of 16", "odd", 21, 64, 21},
        {"fewer than 8", nullptr, 5, 64, 5},
        {"exactly 8", nullptr, 8, 64, 8},
        {"nine", nullptr, 9, 64, 9},
        {"length above buflen", "cut", 300, 32, 32},
        {"buflen from a negative setting", "all", 300, 0xFFFFFFFFu, 300},
        {"empty title", "", 16, 32, 16},
        {"title cut at 199", "0123456789012345678901234567890123456789012345678901234567890123456789"
                             "0123456789012345678901234567890123456789012345678901234567890123456789"
                             "01234567890123456789", 3, 32, 3},
    };
    for (const Case& c : cases) {
        // Captured returns just the text since the previous call, so each case is compared on its
        // own.
        DConfig.buflen = c.buflen;
        debug_dump_buffer("DUMP", 10, c.title, data.data(), c.length, 0);
        EXPECT_EQ(Captured(), Expected(c.title, data.data(), c.length, c.count)) << c.name;
    }
}

// Title lines around the limit of 199 characters (the line feed counted):
// a cut line ends in its line feed, so the rows still start lines of their own.
TEST_F(BufferDump, ACutTitleLineKeepsItsLineFeed) {
    const unsigned char bytes[3] = {0x61, 0x62, 0x63};
    const std::string h = FixedHeader("DUMP");
    const std::string tail = " @ " + Address(bytes) + " (length=3):\n";
    const size_t fitting = 199 - h.size() - tail.size();  // the longest title that is not cut
    const std::string row = Row(h, bytes, 3);
    for (size_t extra : {0, 1, 2, 60}) {
        const std::string title(fitting + extra, 'T');
        const std::string whole = h + title + tail;
        // One character too many makes a 200-character line. Keeping 198 drops the colon and the
        // line feed, and the line feed is then put back, for 199 again. With 60 extra the cut
        // reaches back into the title itself.
        const std::string shown = extra == 0 ? whole : whole.substr(0, 198) + "\n";
        ASSERT_EQ(shown.size(), 199u);
        debug_dump_buffer("DUMP", 10, title.c_str(), bytes, 3, 0);
        EXPECT_EQ(Captured(), shown + row + "\n") << "title of " << title.size();
    }
}

TEST_F(BufferDump, TextColumnAndExampleRow) {
    // The bytes sit on both sides of the printable range: 0x20 and 0x7e show as themselves, 0x1f
    // and 0x7f as dots.
    const unsigned char bytes[] = {0x1f, 0x20, 0x7e, 0x7f, 0x80, 0x41, 0x00, 0xff};
    debug_dump_buffer("DUMP", 10, nullptr, bytes, sizeof bytes, 0);
    EXPECT_EQ(Captured(), FixedHeader("DUMP") + "\t1f 20 7e 7f 80 41 00 ff - " + std::string(24, ' ') +
                              " | . ~..A..        \n\n");

    unsigned char letters[16];
    for (int i = 0; i < 16; ++i) letters[i] = static_cast<unsigned char>(0x41 + i);
    debug_dump_buffer("DUMP", 10, nullptr, letters, 16, 7);
    EXPECT_EQ(Captured(), FixedHeader("DUMP") +
                              "\t41 42 43 44 45 46 47 48 - 49 4a 4b 4c 4d 4e 4f 50  | ABCDEFGHIJKLMNOP\n\n");
}

TEST_F(BufferDump, SixthArgumentHasNoEffect) {
    // The length of 14 passed below leaves out the string's terminator. Both calls dump the same
    // array, so the address in the title matches too.
    const unsigned char bytes[] = "sixth argument";
    debug_dump_buffer("DUMP", 10, "t", bytes, 14, 0);
    std::string first = Captured();
    debug_dump_buffer("DUMP", 10, "t", bytes, 14, 0xDEADBEEF);
    EXPECT_EQ(Captured(), first);
}

// Each call fails one condition: null data, zero length, level 100 above the configured 99, and a
// module not in the list. The module list changes last because it would also silence the earlier
// calls and hide a broken gate.
TEST_F(BufferDump, GatesWriteNothing) {
    const unsigned char bytes[4] = {1, 2, 3, 4};
    debug_dump_buffer("DUMP", 10, "t", nullptr, 4, 0);
    debug_dump_buffer("DUMP", 10, "t", bytes, 0, 0);
    debug_dump_buffer("DUMP", 100, "t", bytes, 4, 0);
    std::strcpy(DConfig.modules, "OTHER");
    debug_dump_buffer("DUMP", 10, "t", bytes, 4, 0);
    EXPECT_EQ(Captured(), "");
}

// Eight-digit ids exceed the six-digit minimum, so each header grows by four characters. The
// header must be repeated at its new width on the second row, which holds the remaining 4 bytes.
TEST_F(BufferDump, LongIdsGrowEveryLine) {
    DConfig.pid = 12345678;
    SetFixedThreadId(87654321);
    const unsigned char bytes[20] = {0};
    debug_dump_buffer("DUMP", 10, nullptr, bytes, 20, 0);
    const std::string h = FixedHeader("DUMP", 12345678, 87654321);
    EXPECT_EQ(Captured(), Row(h, bytes, 16) + Row(h, bytes + 16, 4) + "\n");
}

// 65520 is 4095 full rows of 16 bytes, so the rest of the 70000 is not shown. The largest buflen
// rules out the setting as the cause of the cut. All rows are alike, so the total size and the
// last row are enough to check, with one more character for the closing line feed.
TEST_F(BufferDump, CountIsCutAt65520) {
    std::vector<unsigned char> big(70000, 0x55);
    DConfig.buflen = 0xFFFFFFFFu;
    debug_dump_buffer("DUMP", 10, nullptr, big.data(), static_cast<uint32_t>(big.size()), 0);
    const std::string h = FixedHeader("DUMP");
    std::string out = Captured();
    const std::string row = Row(h, big.data(), 16);
    ASSERT_EQ(out.size(), row.size() * 4095 + 1);
    EXPECT_EQ(out.substr(out.size() - row.size() - 1), row + "\n");
}

void* FailingAlloc(size_t) { return nullptr; }

// When the allocation fails, even the title line must be missing, not just the rows.
TEST_F(BufferDump, FailedAllocationWritesNothing) {
    const unsigned char bytes[40] = {0};
    TraceAllocFunction previous = SetTraceAllocHook(&FailingAlloc);
    debug_dump_buffer("DUMP", 10, "t", bytes, 40, 0);
    // The hook is process-wide state, so the previous one goes back before anything else runs.
    SetTraceAllocHook(previous);
    EXPECT_EQ(Captured(), "");
}

}  // namespace
