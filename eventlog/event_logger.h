// The logger of the product event log.
#ifndef ZURUREDU_EVENT_LOGGER_H
#define ZURUREDU_EVENT_LOGGER_H

#include <cstdint>

#include "classlib/qd_log.h"

// Where an event goes; stored in the entry's field "logTo" for 1 to 3.
typedef int32_t LogTarget;
constexpr LogTarget LOG_TARV = 1;  // the product event log file only
constexpr LogTarget LOG_OS = 2;    // the operating system's event log too
constexpr LogTarget LOG_ALL = 3;   // both

class EventLogger : public qd::log::Logger {
public:
    explicit EventLogger(const qd::String& name) : Logger(name) {}

    // Kept for the interface: a subclass's hook on each entry before it is logged; this one does nothing.
    virtual void prepareEntry(qd::log::ILogEntry* /*entry*/) {}
    // Logs one event of `level` with `text`; `target` 1 to 3 gives the entry
    // its "logTo" field, any other none. Failures raise.
    virtual void logEvent(int32_t level, const qd::String& text, LogTarget target);
};

#endif  // ZURUREDU_EVENT_LOGGER_H
