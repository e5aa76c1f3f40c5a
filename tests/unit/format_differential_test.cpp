// QDFormatV against the platform's own formatter (glibc's vsnprintf, msvcrt's
// _vsnprintf) on random formats drawn from the whole conversion grammar: the
// library's own conversions with every flag, width, precision, * and length
// modifier, literal text, and the conversions that go to the platform, with
// random arguments and bounds that cut anywhere. Bytes and results must agree,
// and the library's formatter must take exactly the formats of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "c_library_format.h"
#include "platform/own_format.h"
#include "platform/qd_platform.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own check of vsnprintf's arguments parses the format and
// stops the process on some malformed ones (a "%-" at the end), which these
// tests give the platform's formatter on purpose; the library's formatter is
// still checked, and the comparison checks the rest.
extern "C" const char* __asan_default_options() { return "check_printf=0"; }
#endif

namespace {

constexpr int kFormats = 200000;
constexpr size_t kBufferSize = 65536;
constexpr size_t kGuard = 64;  // bytes past the bound that must stay as they were
constexpr unsigned char kUntouched = 0xA5;

// The call passes every argument as words (uintptr_t) and doubles: an
// argument of 8 bytes is one word on x86-64 and two on i386. i386 passes
// every argument on the stack, a double among the words; x86-64 passes
// doubles in registers of their own.
constexpr size_t kWords = 48;
constexpr size_t kDoubles = 8;
constexpr bool kDoublesAmongWords = sizeof(void*) == 4;

// Where every word that no conversion of the format takes points: the last
// piece of a format may read the list its own way, as a text or as a place
// for a count. Cleared before each call.
char g_spare[16];
int g_count;  // where %n stores

const char* const kTexts[] = {
    "", "a", "db01", "hello, world", "caf\xc3\xa9 \xff\x80", "0123456789abcdefghijklmnopqrstuvwxyz",
    "a text longer than most bounds of the cases here, so that a precision or the bound cuts it somewhere in "
    "its middle rather than at its end"};
const wchar_t* const kWideTexts[] = {L"", L"w", L"wide text"};
// Four bytes without a terminator: read only up to a precision of at most 4.
const char kUnterminated[4] = {'a', 'b', 'c', 'd'};

template <typename T, size_t N>
constexpr unsigned CountOf(const T (&)[N]) {
    return N;
}

class Arguments {
public:
    void Word(uintptr_t value) { words_.push_back(value); }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
    void Wide(uint64_t value) {
        for (size_t shift = 0; shift < 64; shift += 8 * sizeof(uintptr_t)) Word(static_cast<uintptr_t>(value >> shift));
    }
    void Pointer(const void* p) { Word(reinterpret_cast<uintptr_t>(p)); }
    void Double(double value) {
        if (kDoublesAmongWords) {
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            Wide(bits);
        } else {
            doubles_.push_back(value);
        }
    }
    // The words and doubles in use, for a failure's message.
    std::string Describe() const {
        std::string text;
        for (uintptr_t w : words_) text += " " + std::to_string(w);
        for (double d : doubles_) text += " " + std::to_string(d);
        return text;
    }
    // Room for one more conversion: two * fields and a value of two words.
    bool Full() const { return words_.size() + 4 > kWords || doubles_.size() >= kDoubles; }

    std::array<uintptr_t, kWords> words() const {
        std::array<uintptr_t, kWords> all;
        all.fill(reinterpret_cast<uintptr_t>(g_spare));
        std::copy(words_.begin(), words_.end(), all.begin());
        return all;
    }
    std::array<double, kDoubles> doubles() const {
        std::array<double, kDoubles> all{};
        std::copy(doubles_.begin(), doubles_.end(), all.begin());
        return all;
    }

private:
    std::vector<uintptr_t> words_;
    std::vector<double> doubles_;
};

// One random format and the arguments it takes.
struct Case {
    std::string format;
    Arguments arguments;
    bool own = true;  // every piece of it is one of the library's own
};

class CaseMaker {
public:
    explicit CaseMaker(unsigned seed) : random_(seed) {}

    Case Make() {
        Case c;
        if (Pick(40) == 0) {
            Positional(c);
            return c;
        }
        const unsigned pieces = Pick(8);
        for (unsigned i = 0; i < pieces && !c.arguments.Full(); ++i) {
            switch (Pick(10)) {
                case 0: case 1: case 2: Literal(c); break;
                case 3: c.format += "%%"; break;
                case 4: PlatformConversion(c); break;
                default: OwnGrammarConversion(c); break;
            }
        }
        if (Pick(8) == 0) LastPiece(c);
        return c;
    }

    unsigned Pick(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(random_); }

private:
    void Literal(Case& c) {
        for (unsigned length = Pick(12); length > 0; --length) {
            const char ch = static_cast<char>(Pick(4) == 0 ? 1 + Pick(255) : ' ' + Pick(95));
            c.format += ch == '%' ? '.' : ch;
        }
    }

    // A width or precision: small, around the bounds, or around the widest of the library's own fields.
    int Field() {
        const unsigned kind = Pick(64);
        if (kind < 4) return 100 + static_cast<int>(Pick(500));
        if (kind == 4) return kOwnFormatWidestField - 1 + static_cast<int>(Pick(3));
        return static_cast<int>(Pick(Pick(2) == 0 ? 10 : 40));
    }
    int StarField() { return Pick(3) == 0 ? -Field() : Field(); }

    int32_t Int32() {
        static const int32_t kEdges[] = {0,     1,     -1,     INT_MIN, INT_MAX, 127, 128, 255, 256, -128, -129, 32767,
                                         32768, 65535, 65536, -32768,  -32769,  7,   8,   9,   10,  99,   100};
        switch (Pick(3)) {
            case 0: return kEdges[Pick(CountOf(kEdges))];
            case 1: return static_cast<int32_t>(Pick(2001)) - 1000;
            default: return static_cast<int32_t>(static_cast<uint32_t>(random_()));
        }
    }
    uint64_t Int64() {
        static const uint64_t kEdges[] = {0, 1, ~0ull, 1ull << 63, (1ull << 63) - 1, 0xFFFFFFFFull, 0x100000000ull,
                                          10000000000ull};
        switch (Pick(4)) {
            case 0: return kEdges[Pick(CountOf(kEdges))];
            case 1: return static_cast<uint64_t>(static_cast<int64_t>(Int32()));
            case 2: return random_() >> Pick(64);
            default: return random_();
        }
    }
    uintptr_t WordValue() { return static_cast<uintptr_t>(Int64()); }

    // A conversion of the library's grammar with random flags, fields and
    // length, some of whose combinations are the platform's.
    void OwnGrammarConversion(Case& c) {
        static const char kConversions[] = "diuoxXcsp";
        const char conversion = kConversions[Pick(sizeof kConversions - 1)];
        // Now and then a text without a terminator, read up to a precision it holds.
        const bool unterminated = conversion == 's' && Pick(8) == 0;
        std::string written = "%";
        unsigned flags = 0;  // bit n: "-+ #0"[n] appears
        for (unsigned n = Pick(4); n > 0; --n) {
            const unsigned flag = Pick(5);
            written += "-+ #0"[flag];
            flags |= 1u << flag;
        }
        const bool alternate = flags & 8, zero = flags & 16;
        bool own = true;
        std::vector<int> stars;
        switch (Pick(3)) {
            case 0: break;
            case 1: {
                const int width = 1 + Field();
                written += std::to_string(width);
                own = own && width <= kOwnFormatWidestField;
                break;
            }
            default: {
                const int width = StarField();
                written += '*';
                stars.push_back(width);
                own = own && width >= -kOwnFormatWidestField && width <= kOwnFormatWidestField;
                break;
            }
        }
        bool precision = true;
        switch (unterminated ? 1 : Pick(4)) {
            case 0: written += '.'; break;
            case 1: {
                const int p = unterminated ? static_cast<int>(Pick(sizeof kUnterminated + 1)) : Field();
                written += '.' + std::string(Pick(6) == 0 ? "0" : "") + std::to_string(p);
                own = own && p <= kOwnFormatWidestField;
                break;
            }
            case 2: {
                const int p = StarField();
                written += ".*";
                stars.push_back(p);
                own = own && p >= -kOwnFormatWidestField && p <= kOwnFormatWidestField;
                break;
            }
            default: precision = false; break;
        }
        for (int star : stars) c.arguments.Int(star);

        if (std::strchr("diuoxX", conversion)) {
            IntegerLength(c, written, own);
            written += conversion;
        } else if (conversion == 'p') {
            written += conversion;
            own = own && (flags & ~1u) == 0 && !precision;
            c.arguments.Pointer(Pick(6) == 0 ? nullptr : reinterpret_cast<const void*>(WordValue()));
        } else {
            own = own && !alternate && !zero && !(conversion == 'c' && precision);
            const unsigned length = unterminated ? 2 : Pick(8);  // 0: l (wide), 1: h, else none
            if (length < 2) {
                written += "lh"[length];
                own = false;
            }
            written += conversion;
            if (conversion == 'c') {
                c.arguments.Int(length == 0 ? static_cast<int32_t>('A' + Pick(26)) : Int32());
            } else if (length == 0) {
                c.arguments.Pointer(kWideTexts[Pick(CountOf(kWideTexts))]);
            } else if (unterminated) {
                c.arguments.Pointer(kUnterminated);
            } else {
                c.arguments.Pointer(Pick(12) == 0 ? nullptr : kTexts[Pick(CountOf(kTexts))]);
            }
        }
        c.format += written;
        c.own = c.own && own;
    }

    // The length modifier of an integer conversion and its argument.
    void IntegerLength(Case& c, std::string& written, bool& own) {
        enum Size { kInt, kWord, kSixtyFour };
        struct Modifier {
            const char* text;
            Size size;
            bool own;
        };
        const bool c99 = kPlatformFormatRules.c99Lengths, microsoft = kPlatformFormatRules.microsoftLengths;
        const Modifier modifiers[] = {
            {"", kInt, true},         {"h", kInt, true}, {"l", sizeof(long) == 8 ? kSixtyFour : kWord, true},
            {"ll", kSixtyFour, true}, {"hh", kInt, c99}, {"z", kWord, c99},
            {"j", kSixtyFour, c99},   {"t", kWord, c99}, {"I32", kInt, true},
            {"I64", kSixtyFour, true},
        };
        // I32 and I64 only where they are length modifiers: to glibc I is a
        // flag and must come first (the last piece has them there).
        const unsigned count = CountOf(modifiers) - (microsoft ? 0 : 2);
        const Modifier& m = modifiers[Pick(2) == 0 ? 0 : Pick(count)];
        written += m.text;
        own = own && m.own;
        switch (m.size) {
            case kInt: c.arguments.Int(Int32()); break;
            case kWord: c.arguments.Word(WordValue()); break;
            case kSixtyFour: c.arguments.Wide(Int64()); break;
        }
    }

    // Conversions the library leaves to the platform, with the arguments
    // both platforms read for them.
    void PlatformConversion(Case& c) {
        static const char* const kFloating[] = {"%f", "%.3f", "%e", "%-12.4E", "%g", "%G", "%+08.2f", "%#.0f", "%10.3g"};
        static const double kDoubleValues[] = {0.0,  -0.0, 1.5, -2.25, 1e300, 1e-300, 3.14159265358979,
                                               1e15, std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN()};
        c.own = false;
        switch (Pick(5)) {
            case 0:
            case 1:
                c.format += kFloating[Pick(CountOf(kFloating))];
                c.arguments.Double(Pick(3) == 0 ? Int32() / 7.0 : kDoubleValues[Pick(CountOf(kDoubleValues))]);
                break;
            case 2:
                c.format += Pick(2) == 0 ? "%ls" : "%5.2ls";
                c.arguments.Pointer(kWideTexts[Pick(CountOf(kWideTexts))]);
                break;
            case 3:
                c.format += "%n";
                c.arguments.Pointer(&g_count);
                break;
            default:
                c.format += Pick(2) == 0 ? "%lc" : "%-3lc";
                c.arguments.Int('a' + static_cast<int>(Pick(26)));
                break;
        }
    }

    // A format of positional conversions of integers only: a platform that
    // does not know them reads its arguments some other way.
    void Positional(Case& c) {
        c.own = false;
        for (unsigned i = 1, count = 1 + Pick(3); i <= count; ++i) {
            c.format += "<%" + std::to_string(i) + "$" + (Pick(2) == 0 ? "d" : "x") + ">";
            c.arguments.Int(Int32());
        }
    }

    // The last piece: something each platform reads the arguments for its own
    // way (unknown, malformed, another platform's modifier); the words it may
    // read point to g_spare.
    void LastPiece(Case& c) {
        struct Last {
            const char* text;
            bool ownWithMicrosoftLengths;
        };
        static const Last kLast[] = {
            {"%", false},       {"%y", false},       {"%5", false},      {"%-", false},     {"%.-3d", false},
            {"%hhhd", false},   {"%lllx", false},    {"%Lx", false},     {"%'d", false},    {"%m", false},
            {"%Zd", false},     {"%5%", false},      {"%-3%", false},    {"%I6d", false},   {"%Id", false},
            {"%wd", false},     {"%q", false},       {"%5*d", false},    {"%.5.3d", false}, {"%#lp", false},
            {"%C", false},      {"%S", false},       {"%a", false},      {"%12345d", false}, {"%.12345d", false},
            {"%hp", false},     {"%I64d", true},     {"%I32u", true},    {"%-5I64x", true},
        };
        const Last& last = kLast[Pick(CountOf(kLast))];
        c.format += last.text;
        c.own = c.own && last.ownWithMicrosoftLengths && kPlatformFormatRules.microsoftLengths;
    }

    std::mt19937_64 random_;
};

std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            shown += static_cast<char>(ch);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", ch);
            shown += escaped;
        }
    }
    return shown;
}

unsigned char g_ours[kBufferSize + kGuard];
unsigned char g_own[kBufferSize + kGuard];
unsigned char g_platform[kBufferSize + kGuard];

// One formatter's bytes and result at a bound.
struct Formatted {
    bool taken;  // false: the library's own formatter left the format to the platform
    int result;
};

Formatted Run(unsigned char* buffer, size_t checked, const std::function<bool(char*, va_list, int*)>& format,
              va_list args) {
    std::memset(buffer, kUntouched, checked);
    std::memset(g_spare, 0, sizeof g_spare);
    errno = 0;  // %m shows it
    va_list copy;
    va_copy(copy, args);
    Formatted f = {false, 0};
    f.taken = format(reinterpret_cast<char*>(buffer), copy, &f.result);
    va_end(copy);
    return f;
}

// QDFormatV, and the library's own formatter itself for a format of its own
// (QDFormatV may send a format to the platform by the address it had before),
// against the platform's formatter at `capacity`: the same result and the
// same bytes up to kGuard past the bound.
void CompareAt(size_t capacity, size_t length, const char* format, va_list args, bool own, const std::string& what) {
    const size_t checked = capacity + kGuard;
    const Formatted platform = Run(g_platform, checked, [&](char* b, va_list a, int* r) {
        *r = CLibraryFormatV(b, capacity, format, a);
        return true;
    }, args);
    const auto expectPlatforms = [&](const Formatted& f, const unsigned char* buffer, const char* who) {
        ASSERT_TRUE(f.result == platform.result && std::memcmp(buffer, g_platform, checked) == 0)
            << what << " (" << who << ") capacity " << capacity << "\n ours:     " << f.result << " \""
            << Printable(std::string(reinterpret_cast<const char*>(buffer), checked)) << "\"\n platform: "
            << platform.result << " \"" << Printable(std::string(reinterpret_cast<char*>(g_platform), checked)) << "\"";
    };
    const Formatted ours = Run(g_ours, checked, [&](char* b, va_list a, int* r) {
        *r = QDFormatV(b, capacity, format, a);
        return true;
    }, args);
    expectPlatforms(ours, g_ours, "QDFormatV");
    if (!own || ::testing::Test::HasFatalFailure()) return;
    const Formatted direct = Run(g_own, checked, [&](char* b, va_list a, int* r) {
        return OwnFormatV(kPlatformFormatRules, b, capacity, format, a, r);
    }, args);
    if (direct.taken) {
        expectPlatforms(direct, g_own, "own formatter");
    } else {
        // The one case the rules leave to the platform at a bound: a cut in or after a %c.
        ASSERT_TRUE(kPlatformFormatRules.cutCharIsPlatforms && length > capacity) << what << " capacity " << capacity;
    }
}

// The whole text's length, then the comparison at bounds inside it and around its end.
void CompareAtBounds(CaseMaker* maker, bool own, const std::string* what, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    std::memset(g_spare, 0, sizeof g_spare);
    const int whole = CLibraryFormatV(reinterpret_cast<char*>(g_platform), kBufferSize - 1, format, copy);
    va_end(copy);
    const size_t longest = kBufferSize - kGuard - 2;
    const size_t length = whole < 0 ? longest : std::min(static_cast<size_t>(whole), longest);
    const unsigned inside = static_cast<unsigned>(length) + 3;
    const size_t capacities[] = {maker->Pick(inside), maker->Pick(inside), length, length + 1, length + 2};
    for (size_t capacity : capacities) {
        CompareAt(capacity, length, format, args, own, *what);
        if (::testing::Test::HasFatalFailure()) break;
    }
    va_end(args);
}

// Whether the library's own formatter takes the format.
bool OwnFormatterTakes(const char* format, ...) {
    static char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    int result;
    const bool own = OwnFormatV(kPlatformFormatRules, buffer, sizeof buffer, format, args, &result);
    va_end(args);
    return own;
}

// The call with the case's words and doubles: `check` is one of the two above.
template <typename Check, size_t... W, size_t... D>
auto Call(Check check, const Case& c, std::index_sequence<W...>, std::index_sequence<D...>) {
    const std::array<uintptr_t, kWords> words = c.arguments.words();
    const std::array<double, kDoubles> doubles = c.arguments.doubles();
    return check(c.format.c_str(), words[W]..., doubles[D]...);
}

TEST(FormatDifferential, RandomFormatsMatchThePlatformsFormatterAtEveryBound) {
    CaseMaker maker(20260501);
    const auto words = std::make_index_sequence<kWords>();
    const auto doubles = std::make_index_sequence<kDoubles>();
    int own = 0;
    for (int i = 0; i < kFormats; ++i) {
        const Case c = maker.Make();
        const std::string what =
            "case " + std::to_string(i) + " \"" + Printable(c.format) + "\" arguments" + c.arguments.Describe();
        const bool taken = Call([](const char* format, auto... args) { return OwnFormatterTakes(format, args...); }, c,
                                words, doubles);
        ASSERT_EQ(taken, c.own) << what;
        own += c.own;
        Call([&](const char* format, auto... args) { CompareAtBounds(&maker, c.own, &what, format, args...); }, c,
             words, doubles);
        if (HasFatalFailure()) return;
    }
    // Both kinds are drawn often: the library's own formatter and the platform's are both compared.
    EXPECT_GT(own, kFormats / 4);
    EXPECT_LT(own, kFormats * 3 / 4);
}

}  // namespace
