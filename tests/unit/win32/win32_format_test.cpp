// Messages and dump titles are formatted by msvcrt.dll, the C library Windows
// hosts write their formats for. The oracle is msvcrt's own _vsnprintf, looked
// up in msvcrt.dll (c_library_format.h); a few cases also spell out its text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <limits>
#include <string>

#include "win32_test_paths.h"  // qd_platform.h before <windows.h>

#include "c_library_format.h"
#include "trace/dconfig.h"
#include "trace_fixture.h"

namespace {

// msvcrt's counted narrow text, the argument of %Z.
struct CountedText {
    USHORT length;
    USHORT maximumLength;
    const char* buffer;
};

void TraceThroughArgumentList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vDebugMessage("FMT", 10, format, args);
    va_end(args);
}

class Win32Format : public TraceFixture {
protected:
    // The trace line of `message`: the header, the message cut to what fits
    // before byte 398, and a newline unless an uncut message ends in one.
    static std::string Line(const std::string& message) {
        const std::string h = FixedHeader("FMT");
        const size_t room = 398 - h.size();
        if (message.size() >= room) return h + message.substr(0, room) + "\n";
        return h + message + (!message.empty() && message.back() == '\n' ? "" : "\n");
    }

    // Both exported paths, DebugMessage and vDebugMessage, write `expected`.
    template <typename... Args>
    void ExpectLine(const char* what, const std::string& expected, const char* format, Args... args) {
        DebugMessage("FMT", 10, format, args...);
        EXPECT_EQ(Captured(), expected) << what << " (DebugMessage)";
        TraceThroughArgumentList(format, args...);
        EXPECT_EQ(Captured(), expected) << what << " (vDebugMessage)";
    }

    // The line shows the message as msvcrt formats it.
    template <typename... Args>
    void ExpectLikeMsvcrt(const char* format, Args... args) {
        ExpectLine(format, Line(CLibraryFormat(format, args...)), format, args...);
    }
};

// The address as eight upper-case hexadecimal digits, from the rule itself.
std::string EightUpperHexDigits(const void* p) {
    const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    std::string digits;
    for (int shift = 28; shift >= 0; shift -= 4) digits += "0123456789ABCDEF"[(value >> shift) & 15];
    return digits;
}

TEST_F(Win32Format, MessagesAreFormattedAsMsvcrtFormatsThem) {
    const CountedText counted = {5, 8, "countedXYZ"};
    ExpectLikeMsvcrt("%p", reinterpret_cast<void*>(0x0053D120));
    ExpectLikeMsvcrt("%p", static_cast<void*>(nullptr));
    ExpectLikeMsvcrt("%e|%E", 12345.678, -0.00012);
    ExpectLikeMsvcrt("%g|%G|%g", 1e-10, 2.5e+120, 0.0001234);
    ExpectLikeMsvcrt("%f|%f", std::numeric_limits<double>::infinity(), -std::nan(""));
    ExpectLikeMsvcrt("%I64d|%I64d", INT64_MIN, INT64_C(1234567890123));
    ExpectLikeMsvcrt("%I64x|%I64X|%I64u", UINT64_C(0xFEDCBA9876543210), UINT64_C(0xABCDEF), UINT64_MAX);
    ExpectLikeMsvcrt("%S|%ls|%hs", L"wide text", L"long", "short");
    ExpectLikeMsvcrt("%Z", &counted);
    ExpectLikeMsvcrt("%ld|%lu|%lx|%hd", -123456789L, 4000000000UL, 0xBEEFUL, 70000);
    ExpectLikeMsvcrt("[%8.3f|%-6d|%06.2e|%.3s|%+d|%#x|%o]", 3.14159, 42, 6.02e23, "abcdef", 5, 255, 8);
    ExpectLikeMsvcrt("[%*d|%-*.*s|%.*f]", 9, -17, 7, 2, "xyz", 1, 2.25);
    ExpectLikeMsvcrt("%c%C%%", 'a', L'b');
}

TEST_F(Win32Format, MsvcrtsOwnTextsReachTheLine) {
    // What a host built against msvcrt expects, written out.
    ExpectLine("address", Line("0053D120"), "%p", reinterpret_cast<void*>(0x0053D120));
    ExpectLine("exponents", Line("1.500000e+000 1e-010"), "%e %g", 1.5, 1e-10);
    ExpectLine("64-bit integer", Line("-5 ffffffffffffffff"), "%I64d %I64x", INT64_C(-5), UINT64_MAX);
    ExpectLine("wide text", Line("wide"), "%S", L"wide");
}

TEST_F(Win32Format, MessagesAroundTheCutAreCutAsMsvcrtCutsThem) {
    // msvcrt keeps a text that fills its bound without a terminator; the line
    // is still cut before byte 398 and ends in a newline.
    const size_t capacity = 400 - FixedHeader("FMT").size();
    for (size_t width = capacity - 3; width <= capacity + 2; ++width) {
        SCOPED_TRACE(width);
        ExpectLikeMsvcrt("%*d", static_cast<int>(width), 7);
        ExpectLikeMsvcrt("%s", std::string(width, 'w').c_str());
    }
}

TEST_F(Win32Format, TheDumpTitleShowsTheAddressAsMsvcrtWritesIt) {
    const unsigned char data[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    DConfig.buflen = 16;
    const std::string h = FixedHeader("DUMP");
    // The second title makes the title line 199 characters: the buffer's bound with its terminator.
    const std::string titles[] = {"frame", std::string(199 - h.size() - 25, 't')};
    for (const std::string& title : titles) {
        debug_dump_buffer("DUMP", 10, title.c_str(), data, 16, 0);
        const std::string dump = Captured();
        const std::string titleLine = dump.substr(0, dump.find('\n') + 1);
        EXPECT_EQ(titleLine, h + title + " @ " + EightUpperHexDigits(data) + " (length=16):\n");
        EXPECT_EQ(titleLine, h + title + " @ " + CLibraryFormat("%p", data) + " (length=16):\n");
    }
}

TEST_F(Win32Format, ATitleLineThatFillsMsvcrtsBoundIsCutWithItsLineFeed) {
    // Lines of 200 characters (msvcrt fills the bound and reports its length,
    // without a terminator) and of 201 (msvcrt reports -1): both keep their
    // first 198 characters and the line feed.
    const unsigned char data[4] = {1, 2, 3, 4};
    DConfig.buflen = 0;  // the title line only, then the dump's empty line
    const std::string h = FixedHeader("DUMP");
    const std::string tail = " @ " + EightUpperHexDigits(data) + " (length=4):\n";
    for (size_t lineLength : {200u, 201u}) {
        SCOPED_TRACE(lineLength);
        const std::string title(lineLength - h.size() - tail.size(), 'c');
        const std::string whole = h + title + tail;
        ASSERT_EQ(whole.size(), lineLength);
        debug_dump_buffer("DUMP", 10, title.c_str(), data, 4, 0);
        EXPECT_EQ(Captured(), whole.substr(0, 198) + "\n\n");
    }
}

}  // namespace
