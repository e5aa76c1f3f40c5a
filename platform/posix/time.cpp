// Local time to the millisecond from the real-time clock, read once a call.
#include "platform/qd_platform.h"
#include "fork_rules.h"

#include <pthread.h>
#include <time.h>

namespace {
// What tzset() sets when the time zone changes: the zone's names and its
// offset from UTC. A conversion made under other values is of another zone.
struct ZoneMark {
    const char* names[2];
    long offset;
    int daylight;

    bool operator==(const ZoneMark& other) const {
        return names[0] == other.names[0] && names[1] == other.names[1] && offset == other.offset &&
               daylight == other.daylight;
    }
};

// Relaxed loads: a host may call tzset() in another thread at any time.
ZoneMark CurrentZone() {
    return ZoneMark{{__atomic_load_n(&tzname[0], __ATOMIC_RELAXED), __atomic_load_n(&tzname[1], __ATOMIC_RELAXED)},
                    __atomic_load_n(&timezone, __ATOMIC_RELAXED), __atomic_load_n(&daylight, __ATOMIC_RELAXED)};
}

// The local time of one second in one zone, per thread: converting to local
// time costs more than the rest of a trace line, so each thread does it once
// per second, and again when the zone changes (from the next call on).
struct LocalSecond {
    time_t second;
    ZoneMark zone;
    bool valid;
    QDLocalTime time;  // milliseconds unused
};
thread_local LocalSecond t_lastSecond = {0, {}, false, {}};

// The C library's local time conversion takes a lock of its own, which a
// fork while another thread is inside would leave held in the child. The
// library's conversions go through this mutex, which the fork handler holds
// over every fork (lifecycle/posix/fork.cpp).
pthread_mutex_t g_conversionLock = PTHREAD_MUTEX_INITIALIZER;

bool ConvertToLocal(time_t second, struct tm* local) {
    QDTimeLockConversions();
    bool converted = localtime_r(&second, local) != nullptr;
    QDTimeUnlockConversions();
    return converted;
}
}  // namespace

void QDTimeLockConversions() { pthread_mutex_lock(&g_conversionLock); }
void QDTimeUnlockConversions() { pthread_mutex_unlock(&g_conversionLock); }

QDStatus QDTimeGetLocal(QDLocalTime* out) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return QD_E_FAIL;
    LocalSecond& cache = t_lastSecond;
    const ZoneMark zone = CurrentZone();
    if (!cache.valid || cache.second != now.tv_sec || !(cache.zone == zone)) {
        struct tm local;
        if (!ConvertToLocal(now.tv_sec, &local)) return QD_E_FAIL;
        cache.time.year = static_cast<uint16_t>(local.tm_year + 1900);
        cache.time.month = static_cast<uint16_t>(local.tm_mon + 1);
        cache.time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
        cache.time.day = static_cast<uint16_t>(local.tm_mday);
        cache.time.hour = static_cast<uint16_t>(local.tm_hour);
        cache.time.minute = static_cast<uint16_t>(local.tm_min);
        cache.time.second = static_cast<uint16_t>(local.tm_sec);
        cache.second = now.tv_sec;
        // The conversion itself may set the zone's names (from the zone file,
        // for that second); a zone set meanwhile by another thread makes the
        // two marks differ, and the next call converts again.
        const ZoneMark after = CurrentZone();
        cache.zone = after;
        cache.valid = after == zone;
    }
    *out = cache.time;
    out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return QD_OK;
}
