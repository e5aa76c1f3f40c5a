// Local time to the millisecond from the real-time clock.
#include "qd_platform.h"

#include <time.h>

QDStatus QDTimeGetLocal(QDLocalTime* out) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return QD_E_FAIL;
    struct tm local;
    if (localtime_r(&now.tv_sec, &local) == nullptr) return QD_E_FAIL;
    out->year = static_cast<uint16_t>(local.tm_year + 1900);
    out->month = static_cast<uint16_t>(local.tm_mon + 1);
    out->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    out->day = static_cast<uint16_t>(local.tm_mday);
    out->hour = static_cast<uint16_t>(local.tm_hour);
    out->minute = static_cast<uint16_t>(local.tm_min);
    out->second = static_cast<uint16_t>(local.tm_sec);
    out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return QD_OK;
}
