// The trace line header: "YYYY/DD/MM hh:mm:ss.mmm [pid,tid]module         - ".
#ifndef ZURUREDU_LINE_HEADER_H
#define ZURUREDU_LINE_HEADER_H

#include <cstddef>
#include <cstdint>

#include "platform/qd_platform.h"

// The header's fixed characters, which FormatTraceHeader writes and readers
// of trace lines (the tool) look for.
constexpr char kTraceDateSeparator = '/';
constexpr char kTraceClockSeparator = ':';
constexpr char kTraceMillisecondSeparator = '.';
constexpr char kTraceFieldSeparator = ' ';  // between the date and the clock, and before the ids
constexpr char kTraceIdsOpen = '[';
constexpr char kTraceIdSeparator = ',';
constexpr char kTraceIdsClose = ']';
constexpr char kTraceMessageSeparator[] = " - ";  // after the module column
// Every character of the time part, besides its digits.
constexpr char kTraceTimeSeparators[] = {kTraceDateSeparator, kTraceFieldSeparator, kTraceClockSeparator,
                                         kTraceMillisecondSeparator, 0};
// The module column: the name left-aligned, padded with blanks or cut.
constexpr size_t kTraceModuleWidth = 14;
// The widest header the fields can give: every time field at 65535, both ids
// at 4294967295, the module column full (line_header.cpp ties it to the types).
constexpr char kWidestTraceHeader[] =
    "65535/65535/65535 65535:65535:65535.65535 [4294967295,4294967295]MODULE_COLUMN_ - ";
constexpr size_t kMaxTraceHeaderLength = sizeof kWidestTraceHeader - 1;

// Writes the header for `time`, `pid`, `tid` and `module` (null = "") to `out`
// (room for kMaxTraceHeaderLength + 1), terminates it and returns its length.
// The header is never cut: every field value fits.
size_t FormatTraceHeader(char* out, const QDLocalTime& time, uint32_t pid, uint32_t tid,
                         const char* module);

// Reads the clock and the calling thread's id and formats the header of a
// line traced now.
size_t FormatTraceHeaderNow(char* out, const char* module);

// Tests fix the clock and the thread id through these (null restores the real ones).
using TraceClockFunction = QDStatus (*)(QDLocalTime* time);
using TraceThreadIdFunction = uint32_t (*)();
void SetTraceHeaderSources(TraceClockFunction clock, TraceThreadIdFunction threadId);

#endif  // ZURUREDU_LINE_HEADER_H
