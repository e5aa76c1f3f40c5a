// The line writer of the product event log: one fixed-width line per entry.
#ifndef ZURUREDU_TARV_LOG_WRITER_H
#define ZURUREDU_TARV_LOG_WRITER_H

#include "platform/classlib/qd_log.h"

class TarvLogWriter : public qd::log::AbstractLogWriter {
public:
    explicit TarvLogWriter(const qd::Reference<qd::io::Writer>& writer) : AbstractLogWriter(writer) {}

    // The line of `entry`: timestamp, component, process id, executable name
    // and host name starting at columns 0, 28, 44, 53 and 69, the type at the
    // first column from 85 on, then the message and "\r\n". Values are never
    // cut; a long one pushes the rest of the line to the right. CR and LF in
    // the component, the executable name and the message become blanks. Also
    // forwards the event (its message as given) to the system log as its
    // target and level ask.
    qd::String formatEntry(const qd::log::ILogEntry* entry) const override;
};

// A TarvLogWriter on `writer`, as its processor view; empty when no memory.
qd::Reference<qd::log::ILogProcessor> CreateTarvLogWriter(const qd::Reference<qd::io::Writer>& writer);

#endif  // ZURUREDU_TARV_LOG_WRITER_H
