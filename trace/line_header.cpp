#include "trace/line_header.h"

#include <cstring>
#include <limits>

#include "trace/dconfig.h"

namespace {
// The digits of `value` in decimal.
constexpr unsigned DecimalDigits(uint64_t value) { return value < 10 ? 1 : 1 + DecimalDigits(value / 10); }
constexpr unsigned kTimeFieldDigits = DecimalDigits(std::numeric_limits<decltype(QDLocalTime::year)>::max());
constexpr unsigned kIdDigits = DecimalDigits(std::numeric_limits<uint32_t>::max());
// Seven time fields, two ids, the module column and the format's separators.
static_assert(kMaxTraceHeaderLength ==
                  7 * kTimeFieldDigits + 2 * kIdDigits + kTraceModuleWidth + sizeof "// ::. [,] - " - 1,
              "kWidestTraceHeader is the widest header the field types give");

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};
static_assert(sizeof kPowersOfTen / sizeof kPowersOfTen[0] == kIdDigits, "one power per digit of an id");

unsigned DigitCount(uint32_t value) {
    unsigned count = 1;
    while (count < kIdDigits && value >= kPowersOfTen[count]) ++count;
    return count;
}

// Writes `value` in decimal, all its digits, two at a time from the end.
// Returns the end.
char* PutWideDecimal(char* out, uint32_t value) {
    char* const end = out + DigitCount(value);
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(p - 2, kDigitPairs + 2 * value, 2);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// Writes `value` in decimal, zero-padded in front to `Width` digits; a wider
// value keeps all its digits (printf's "%0<Width>u"). Returns the end.
template <unsigned Width>
char* PutDecimal(char* out, uint32_t value) {
    static_assert(Width < kIdDigits, "width");
    if (value >= kPowersOfTen[Width]) return PutWideDecimal(out, value);
    char* p = out + Width;
    for (unsigned left = Width; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (Width % 2 != 0) *--p = static_cast<char>('0' + value);
    return out + Width;
}

char* PutChar(char* out, char c) {
    *out = c;
    return out + 1;
}

// The module left-aligned in its column: cut to the width, padded with blanks.
char* PutModule(char* out, const char* module) {
    size_t i = 0;
    for (; i < kTraceModuleWidth && module[i] != 0; ++i) out[i] = module[i];
    for (; i < kTraceModuleWidth; ++i) out[i] = ' ';
    return out + kTraceModuleWidth;
}
}  // namespace

// By hand, byte for byte what
// "%04d/%02d/%02d %02d:%02d:%02d.%03hu [%06lu,%06lu]%-14.14s - " gives; the
// date reads year/day/month.
size_t FormatTraceHeader(char* out, const QDLocalTime& t, uint32_t pid, uint32_t tid,
                         const char* module) {
    char* p = PutDecimal<4>(out, t.year);
    p = PutDecimal<2>(PutChar(p, kTraceDateSeparator), t.day);
    p = PutDecimal<2>(PutChar(p, kTraceDateSeparator), t.month);
    p = PutDecimal<2>(PutChar(p, kTraceFieldSeparator), t.hour);
    p = PutDecimal<2>(PutChar(p, kTraceClockSeparator), t.minute);
    p = PutDecimal<2>(PutChar(p, kTraceClockSeparator), t.second);
    p = PutDecimal<3>(PutChar(p, kTraceMillisecondSeparator), t.milliseconds);
    p = PutDecimal<6>(PutChar(PutChar(p, kTraceFieldSeparator), kTraceIdsOpen), pid);
    p = PutDecimal<6>(PutChar(p, kTraceIdSeparator), tid);
    p = PutModule(PutChar(p, kTraceIdsClose), module ? module : "");
    std::memcpy(p, kTraceMessageSeparator, sizeof kTraceMessageSeparator);
    return static_cast<size_t>(p + sizeof kTraceMessageSeparator - 1 - out);
}

namespace {
TraceClockFunction g_clock = &QDTimeGetLocal;
TraceThreadIdFunction g_threadId = &qdsys::GetCurrentThreadId;
}  // namespace

size_t FormatTraceHeaderNow(char* out, const char* module) {
    QDLocalTime time = {};
    g_clock(&time);  // a failed query shows zeros
    return FormatTraceHeader(out, time, __atomic_load_n(&DConfig.pid, __ATOMIC_RELAXED), g_threadId(),
                             module);
}

void SetTraceHeaderSources(TraceClockFunction clock, TraceThreadIdFunction threadId) {
    g_clock = clock ? clock : &QDTimeGetLocal;
    g_threadId = threadId ? threadId : &qdsys::GetCurrentThreadId;
}
