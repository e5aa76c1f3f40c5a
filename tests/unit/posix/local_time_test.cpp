// QDTimeGetLocal converts each second once per thread: it agrees with the C
// library's local time of the same second, and a time zone change shows from
// the next reading on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <time.h>

#include "platform/qd_platform.h"

namespace {

// The second of the real-time clock the layer reads. time() follows a coarser
// clock that can lag it by a tick, so it would put a reading in the wrong second.
std::time_t RealTimeSecond() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The layer's local time and the C library's of the same second, or nothing
// when a second boundary fell between them.
struct Reading {
    QDLocalTime layer;
    std::tm library;
};
std::optional<Reading> ReadBoth() {
    const std::time_t before = RealTimeSecond();
    QDLocalTime layer = {};
    EXPECT_EQ(QDTimeGetLocal(&layer), QD_OK);
    const std::time_t after = RealTimeSecond();
    if (before != after) return std::nullopt;
    std::tm library = {};
    localtime_r(&before, &library);
    return Reading{layer, library};
}

Reading ReadBothWithinOneSecond() {
    for (;;) {
        if (auto reading = ReadBoth()) return *reading;
    }
}

void ExpectSameTime(const Reading& r, const char* when) {
    EXPECT_EQ(r.layer.year, r.library.tm_year + 1900) << when;
    EXPECT_EQ(r.layer.month, r.library.tm_mon + 1) << when;
    EXPECT_EQ(r.layer.day, r.library.tm_mday) << when;
    EXPECT_EQ(r.layer.dayOfWeek, r.library.tm_wday) << when;
    EXPECT_EQ(r.layer.hour, r.library.tm_hour) << when;
    EXPECT_EQ(r.layer.minute, r.library.tm_min) << when;
    EXPECT_EQ(r.layer.second, r.library.tm_sec) << when;
    EXPECT_LT(r.layer.milliseconds, 1000) << when;
}

class ZoneScope {
public:
    ZoneScope() {
        const char* tz = std::getenv("TZ");
        if (tz) saved_ = tz;
    }
    ~ZoneScope() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // No wait after the change: this thread's current second, converted under
    // the old zone, must not be reused.
    static void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(PosixLocalTime, AgreesWithTheCLibraryAndFollowsAZoneChangeAtOnce) {
    ZoneScope zone;
    ZoneScope::Set("UTC0");
    const Reading utc = ReadBothWithinOneSecond();
    ExpectSameTime(utc, "UTC");

    ZoneScope::Set("XST-5");  // five hours east of UTC, no daylight-saving time
    const Reading east = ReadBothWithinOneSecond();
    ASSERT_NE(east.library.tm_hour, utc.library.tm_hour) << "the zone change moves the hour";
    ExpectSameTime(east, "five hours east");
}

}  // namespace
