// One trace line: the header, the formatted message, the line feed, handed
// to the sink in one piece.
#ifndef ZURUREDU_TRACE_LINE_H
#define ZURUREDU_TRACE_LINE_H

#include <cstdarg>

// Formats the line of `module` with `format` (null: an empty message), cut
// to the longest line, and writes it to the sink. The gates are the caller's.
void WriteTraceLine(const char* module, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void WriteTraceLineFormatted(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));

#endif  // ZURUREDU_TRACE_LINE_H
