// Local time on Windows: the record has the field order of SYSTEMTIME.
#include "win32_support.h"

QDStatus QDTimeGetLocal(QDLocalTime* time) {
    if (!time) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    SYSTEMTIME now;
    GetLocalTime(&now);
    *time = QDLocalTime{now.wYear,   now.wMonth,  now.wDayOfWeek, now.wDay,
                        now.wHour,   now.wMinute, now.wSecond,    now.wMilliseconds};
    return QD_OK;
}
