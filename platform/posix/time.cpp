// Local time to the millisecond from the real-time clock.
#include "platform/qd_platform.h"
#include "fork_locks.h"

#include <pthread.h>
#include <time.h>

namespace {
// The local time of one second, per thread: converting to local time costs
// more than the rest of a trace line, so each thread does it once per second.
// A new second is always converted afresh, so time zone and daylight-saving
// changes show from the next second on.
struct LocalSecond {
    time_t second;
    bool valid;
    QDLocalTime time;  // milliseconds unused
};
thread_local LocalSecond t_lastSecond = {0, false, {}};

// The C library's local time conversion takes a lock of its own, which a
// fork while another thread is inside would leave held in the child. The
// library's conversions go through this mutex, which the fork handlers hold
// over every fork (platform/posix/entry.cpp).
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
    if (!cache.valid || cache.second != now.tv_sec) {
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
        cache.valid = true;
    }
    *out = cache.time;
    out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return QD_OK;
}
