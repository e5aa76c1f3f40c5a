// Records a set-up failure of the trace facility in the product event log.
#ifndef ZURUREDU_TRACE_FAILURE_H
#define ZURUREDU_TRACE_FAILURE_H

#include <cstdint>

// Logs `message` as an error line of component `processName` in vesk.log when
// the process runs in session 0; otherwise does nothing. Always returns 0.
uint32_t ReportTraceFailure(const char* processName, const char* message);

#endif  // ZURUREDU_TRACE_FAILURE_H
