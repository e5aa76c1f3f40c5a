// QDFormatV and the library's own formatter against glibc's vsnprintf on any
// format text, with any bound and arguments: the same result and the same
// bytes up to a guard past the bound.
// Input: 2 bytes of bound, 4 bytes for each of kIntegers integers, 8 for each
// of kDoubles doubles, then the format (up to its first zero byte).
//
// Every argument word is valid as an integer and as a pointer at once: it is
// the start of a 4 GiB region of zero pages plus the integer, so a conversion
// reads the integer (its low half) or a text there, whichever its format says.
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/own_format.h"
#include "platform/qd_platform.h"

namespace {
static_assert(sizeof(void*) == 8, "an argument word holds an int in its low half and a pointer in the whole");

constexpr size_t kIntegers = 16;
constexpr size_t kDoubles = 8;
constexpr size_t kLongestFormat = 192;
// More words than a format of kLongestFormat bytes can read (three a
// conversion of two bytes or more); those past kIntegers repeat them.
constexpr size_t kWords = 256;
constexpr int32_t kLargestInteger = 1 << 17;  // a * width of 2^31 takes glibc seconds
constexpr size_t kLongestDigitRun = 5;        // so does a written one
constexpr size_t kBufferSize = 1024;
constexpr size_t kGuard = 32;
constexpr unsigned char kUntouched = 0xA5;
constexpr uint64_t kRegionSize = uint64_t{1} << 32;
constexpr uint64_t kPage = 4096;

// The texts the arguments point to, each in a slot of its own restored before
// every call. A slot ends in at least 8 zero bytes, so a wide text read there
// ends too, however slots overlap.
const char* const kTexts[] = {"", "a", "db01", "hello!"};
constexpr size_t kSlot = 16;

// The region, aligned to its size, and a page of zeros past its top for a slot there.
char* Region() {
    static char* const region = [] {
        void* reserved = mmap(nullptr, 2 * kRegionSize + kPage, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) std::abort();
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(reserved) + kRegionSize - 1) & ~(kRegionSize - 1);
        char* start = reinterpret_cast<char*>(aligned);
        if (mprotect(start, kRegionSize + kPage, PROT_READ | PROT_WRITE) != 0) std::abort();
        return start;
    }();
    return region;
}

struct Input {
    size_t capacity;
    uintptr_t words[kWords];
    double doubles[kDoubles];
    char format[kLongestFormat + 1];
};

// Puts back the texts the arguments point to (a %n may have written over one).
void RestoreTexts(const Input& in) {
    for (size_t i = 0; i < kIntegers; ++i) {
        char* slot = reinterpret_cast<char*>(in.words[i]);
        std::memset(slot, 0, kSlot);
        std::strcpy(slot, kTexts[i % (sizeof kTexts / sizeof kTexts[0])]);
    }
    errno = 0;  // %m shows it
}

unsigned char g_ours[kBufferSize + kGuard];
unsigned char g_glibc[kBufferSize + kGuard];

// QDFormatV, and the library's own formatter itself (QDFormatV sends a format
// to glibc by the address of one it left to glibc before, and every input
// is at one address), against glibc.
void Compare(const Input* in, ...) {
    va_list args;
    va_start(args, in);
    va_list copy;
    std::memset(g_glibc, kUntouched, sizeof g_glibc);
    RestoreTexts(*in);
    va_copy(copy, args);
    const int glibc = std::vsnprintf(reinterpret_cast<char*>(g_glibc), in->capacity, in->format, copy);
    va_end(copy);

    std::memset(g_ours, kUntouched, sizeof g_ours);
    RestoreTexts(*in);
    va_copy(copy, args);
    const int ours = QDFormatV(reinterpret_cast<char*>(g_ours), in->capacity, in->format, copy);
    va_end(copy);
    if (ours != glibc || std::memcmp(g_ours, g_glibc, in->capacity + kGuard) != 0) std::abort();

    std::memset(g_ours, kUntouched, sizeof g_ours);
    RestoreTexts(*in);
    va_copy(copy, args);
    int own = 0;
    const bool taken = OwnFormatV(kPlatformFormatRules, reinterpret_cast<char*>(g_ours), in->capacity, in->format, copy, &own);
    va_end(copy);
    va_end(args);
    if (taken && (own != glibc || std::memcmp(g_ours, g_glibc, in->capacity + kGuard) != 0)) std::abort();
}

template <size_t... W, size_t... D>
void Call(const Input& in, std::index_sequence<W...>, std::index_sequence<D...>) {
    Compare(&in, in.words[W]..., in.doubles[D]...);
}

// Formats this harness cannot give arguments for: positional ones (glibc
// reads an argument that two conversions type differently as either, and
// prints what it did not store; the unit test's positional formats agree);
// wide texts and characters (the slots are no wide texts, and glibc 2.36
// stops the process on an assertion for some); digit runs that take the
// platform seconds. Letters that only may begin such a conversion count too.
bool Unusable(const char* format) {
    size_t run = 0;
    for (const char* p = format; *p; ++p) {
        // glibc takes j, z, t and Z on s or c as l on this 64-bit system: wide too.
        const bool wide = (*p == 's' || *p == 'c') && p != format && std::strchr("lLqjztZ", p[-1]);
        if (*p == '$' || *p == 'S' || *p == 'C' || wide) return true;
        run = *p >= '0' && *p <= '9' ? run + 1 : 0;
        if (run > kLongestDigitRun) return true;
    }
    return false;
}

template <typename T>
T Take(const uint8_t*& data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    return value;
}
}  // namespace

// AddressSanitizer's own check of vsnprintf's arguments parses the format and
// stops the process on some malformed ones (a trailing "%-*"); the library's
// formatter is still checked, and the comparison checks the rest.
extern "C" const char* __asan_default_options() { return "check_printf=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kFixed = 2 + 4 * kIntegers + 8 * kDoubles;
    if (size < kFixed) return 0;
    static Input in;
    const uint8_t* p = data;
    in.capacity = Take<uint16_t>(p) % (kBufferSize - 1);
    for (size_t i = 0; i < kIntegers; ++i) {
        const int32_t value = Take<int32_t>(p) % kLargestInteger;
        in.words[i] = reinterpret_cast<uintptr_t>(Region()) + static_cast<uint32_t>(value);
    }
    for (size_t i = kIntegers; i < kWords; ++i) in.words[i] = in.words[i % kIntegers];
    for (double& d : in.doubles) d = Take<double>(p);
    const size_t length = std::min(size - kFixed, kLongestFormat);
    std::memcpy(in.format, p, length);
    in.format[length] = 0;
    if (Unusable(in.format)) return 0;
    Call(in, std::make_index_sequence<kWords>(), std::make_index_sequence<kDoubles>());
    return 0;
}
