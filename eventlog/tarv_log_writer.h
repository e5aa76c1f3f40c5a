// The line writer of the product event log: one fixed-width line per entry.
#ifndef ZURUREDU_TARV_LOG_WRITER_H
#define ZURUREDU_TARV_LOG_WRITER_H

#include "classlib/qd_log.h"

// The columns where a line's values start (tarv_log_writer.cpp ties each to
// its title in kLogFileHeader). A long value pushes the later ones right.
constexpr int kTimestampColumn = 0;
constexpr int kComponentColumn = 28;
constexpr int kProcessColumn = 44;
constexpr int kProcessNameColumn = 53;
constexpr int kComputerColumn = 69;
constexpr int kTypeColumn = 85;
constexpr int kMessageColumn = 91;  // the type's column is always kMessageColumn - kTypeColumn wide

// The first bytes of a new log file: the byte order mark, the column titles
// and a rule whose runs start where the titles start.
constexpr char kLogFileHeader[] =
    "\xEF\xBB\xBF"
    "Date & Time                 Component       Process  Process Name    Computer Name   Type  Message\r\n"
    "--------------------------- --------------- -------- --------------- --------------- ----- "
    "-------------------------------------------------------------------------\r\n";

class TarvLogWriter : public qd::log::AbstractLogWriter {
public:
    explicit TarvLogWriter(const qd::Reference<qd::io::Writer>& writer) : AbstractLogWriter(writer) {}

    // The line of `entry`: timestamp, component, process id, executable name,
    // host name, type and message, each at its column or, after a long value,
    // right after the one before it; then "\r\n". Values are never cut. CR and
    // LF in the component, the executable name and the message become blanks.
    // Also forwards the event (its message as given) to the system log as its
    // target and level ask.
    qd::String formatEntry(const qd::log::ILogEntry* entry) const override;
};

// A TarvLogWriter on `writer`, as its processor view; empty when no memory.
qd::Reference<qd::log::ILogProcessor> CreateTarvLogWriter(const qd::Reference<qd::io::Writer>& writer);

#endif  // ZURUREDU_TARV_LOG_WRITER_H
