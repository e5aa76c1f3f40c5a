// Copies of product events in the operating system's event log.
#ifndef ZURUREDU_SYSTEM_EVENT_H
#define ZURUREDU_SYSTEM_EVENT_H

#include <cstdint>

#include "classlib/qd_log.h"

// Reports `text` to the system log when the entry's "logTo" is "LOG_OS" or
// "LOG_ALL" (any level), or, without "logTo", when `level` is 4 (error).
void ForwardToSystemLog(const qd::log::ILogEntry* entry, const qd::String& text, int32_t level,
                        uint16_t category);

// One event of source "Kolvane Vesk", identifier 1000: an error for level 4,
// a warning for 2, information otherwise; nothing for an empty text.
// Failures of the system log are silent.
void ReportSystemEvent(const qd::String& text, int32_t level, uint16_t category);

#endif  // ZURUREDU_SYSTEM_EVENT_H
