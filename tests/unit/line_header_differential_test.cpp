// The hand-made trace line header against snprintf with the header's format,
// over random and edge values of every field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "saved_dconfig.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"

namespace {

constexpr int kCases = 200000;
constexpr unsigned char kUntouched = 0xA5;

std::string Reference(const QDLocalTime& t, uint32_t pid, uint32_t tid, const char* module) {
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%03hu [%06lu,%06lu]%-14.14s - ",
                          t.year, t.day, t.month, t.hour, t.minute, t.second, t.milliseconds,
                          static_cast<unsigned long>(pid), static_cast<unsigned long>(tid),
                          module ? module : "");
    return std::string(buf, static_cast<size_t>(n));
}

// Formats into a buffer with spare room behind the header's bound; every byte
// past the terminator must stay as it was.
std::string Formatted(const QDLocalTime& t, uint32_t pid, uint32_t tid, const char* module) {
    unsigned char buf[kMaxTraceHeaderLength + 1 + 16];
    std::memset(buf, kUntouched, sizeof buf);
    char* out = reinterpret_cast<char*>(buf);
    size_t n = FormatTraceHeader(out, t, pid, tid, module);
    EXPECT_LE(n, kMaxTraceHeaderLength);
    EXPECT_EQ(out[n], 0) << "terminated";
    for (size_t i = n + 1; i < sizeof buf; ++i) EXPECT_EQ(buf[i], kUntouched) << "byte " << i;
    return std::string(out, n);
}

class FieldValues {
public:
    explicit FieldValues(unsigned seed) : random_(seed) {}

    // Edges of every width (and past them), small values, or anything 16 bits hold.
    uint16_t Small() {
        static const uint16_t kEdges[] = {0, 1, 9, 10, 12, 31, 59, 99, 100, 999, 1000, 9999, 10000, 65535};
        switch (Pick(3)) {
        case 0: return kEdges[Pick(sizeof kEdges / sizeof kEdges[0])];
        case 1: return static_cast<uint16_t>(Pick(1000));
        default: return static_cast<uint16_t>(Pick(65536));
        }
    }

    // An id of 1 to 10 digits, every length equally likely.
    uint32_t Id() {
        const unsigned digits = 1 + Pick(10);
        uint64_t low = 1;
        for (unsigned i = 1; i < digits; ++i) low *= 10;
        const uint64_t high = digits == 10 ? 0xFFFFFFFFull : low * 10 - 1;
        if (digits == 1) low = 0;
        return static_cast<uint32_t>(low + Pick64(high - low + 1));
    }

    // Null now and then, else 0 to 20 bytes of anything but a terminator.
    const char* Module(char (&storage)[21]) {
        if (Pick(20) == 0) return nullptr;
        const unsigned length = Pick(21);
        for (unsigned i = 0; i < length; ++i) storage[i] = static_cast<char>(1 + Pick(255));
        storage[length] = 0;
        return storage;
    }

    // Any value below `count`.
    unsigned Pick(unsigned count) { return static_cast<unsigned>(Pick64(count)); }

private:
    uint64_t Pick64(uint64_t count) { return std::uniform_int_distribution<uint64_t>(0, count - 1)(random_); }
    std::mt19937_64 random_;
};

TEST(TraceHeaderDifferential, MatchesSnprintfOnRandomAndEdgeValues) {
    FieldValues values(20240703);
    for (int i = 0; i < kCases; ++i) {
        QDLocalTime t = {};
        t.year = values.Small();
        t.month = values.Small();
        t.day = values.Small();
        t.hour = values.Small();
        t.minute = values.Small();
        t.second = values.Small();
        t.milliseconds = values.Small();
        const uint32_t pid = values.Id(), tid = values.Id();
        char storage[21];
        const char* module = values.Module(storage);
        ASSERT_EQ(Formatted(t, pid, tid, module), Reference(t, pid, tid, module)) << "case " << i;
    }
}

TEST(TraceHeaderDifferential, WidestFieldsFillTheBoundExactly) {
    const QDLocalTime widest = {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
    const std::string header = Formatted(widest, 4294967295u, 4294967295u, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(header, Reference(widest, 4294967295u, 4294967295u, "ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(header.size(), kMaxTraceHeaderLength);
    EXPECT_EQ(Reference(widest, 4294967295u, 4294967295u, "MODULE_COLUMN_"), kWidestTraceHeader);
}

QDLocalTime g_scriptedTime;
uint32_t g_scriptedThreadId = 0;
QDStatus ScriptedClock(QDLocalTime* t) {
    *t = g_scriptedTime;
    return QD_OK;
}
uint32_t ScriptedThreadId() { return g_scriptedThreadId; }

// The trace path's header follows every clock reading and id: over readings
// in runs within a second, new seconds, jumps to any field values, and
// changing process and thread ids, it is exactly the header the reference gives.
TEST(TraceHeaderDifferential, NowFollowsEveryClockReadingAndId) {
    const SavedDConfig saved;
    SetTraceHeaderSources(&ScriptedClock, &ScriptedThreadId);
    FieldValues values(20261222);
    QDLocalTime t = {2026, 12, 2, 22, 18, 57, 32, 0};
    for (int i = 0; i < kCases / 10; ++i) {
        uint16_t* const fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
        switch (values.Pick(8)) {
            case 0: t.second = static_cast<uint16_t>((t.second + 1) % 60); break;
            case 1: *fields[values.Pick(6)] = values.Small(); break;  // one field jumps
            case 2: DConfig.pid = values.Id(); break;
            case 3: g_scriptedThreadId = values.Id(); break;
            default: break;  // the same second
        }
        t.milliseconds = values.Pick(4) == 0 ? values.Small() : static_cast<uint16_t>(values.Pick(1000));
        g_scriptedTime = t;
        char storage[21];
        const char* module = values.Module(storage);
        char now[kMaxTraceHeaderLength + 1];
        const size_t n = FormatTraceHeaderNow(now, module);
        ASSERT_EQ(now[n], 0) << "case " << i;
        ASSERT_EQ(std::string(now, n), Reference(t, DConfig.pid, g_scriptedThreadId, module)) << "case " << i;
    }
    SetTraceHeaderSources(nullptr, nullptr);
}

}  // namespace
