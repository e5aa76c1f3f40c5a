// A host that changes its time zone (sets TZ, calls tzset()) gets the new
// zone's time in the header of its next line, within the same second too:
// the header against the C library's local time of the header's second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <time.h>

#include "trace/line_header.h"

namespace {

// The second of the real-time clock the layer reads.
std::time_t RealTimeSecond() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

// The header's date and time, up to the seconds ("YYYY/DD/MM hh:mm:ss").
std::string HeaderTime(const char* header) { return std::string(header, sizeof "2024/03/07 09:05:01" - 1); }

std::string LibraryTime(std::time_t second) {
    std::tm local = {};
    localtime_r(&second, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%d/%m %H:%M:%S", &local);
    return text;
}

// A line in the first zone, the zone changed, a line in the second, all in
// one second (retried until they are): the second line's header, and the
// C library's local time of that second in the second zone.
struct Reading {
    std::string header;
    std::string library;
};
std::optional<Reading> LinesAroundAChange(const char* from, const char* to) {
    char header[kMaxTraceHeaderLength + 1];
    SetZone(from);
    const std::time_t second = RealTimeSecond();
    FormatTraceHeaderNow(header, "ZONE");
    SetZone(to);
    FormatTraceHeaderNow(header, "ZONE");
    if (RealTimeSecond() != second) return std::nullopt;
    return Reading{HeaderTime(header), LibraryTime(second)};
}

class SavedZone {
public:
    SavedZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~SavedZone() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(TraceHeaderZone, TheLineAfterAZoneChangeShowsTheNewZone) {
    const SavedZone saved;
    SetTraceHeaderSources(nullptr, nullptr);
    // Each pair is hours from each other, or (last) the same names with another offset.
    const struct {
        const char* from;
        const char* to;
    } kChanges[] = {{"UTC0", "XST-5"}, {"XST-5", "UTC0"}, {"UTC0", "YST+9:30"}, {"AAA-1", "AAA-7"}};
    for (const auto& change : kChanges) {
        SCOPED_TRACE(std::string(change.from) + " to " + change.to);
        std::optional<Reading> reading;
        while (!reading) reading = LinesAroundAChange(change.from, change.to);
        EXPECT_EQ(reading->header, reading->library);
    }
}

}  // namespace
