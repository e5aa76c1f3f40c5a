// Test hooks of the failure reports: the session cache and its query.
#ifndef ZURUREDU_TRACE_FAILURE_INTERNAL_H
#define ZURUREDU_TRACE_FAILURE_INTERNAL_H

#include <cstdint>

// The session query that fills the cache; qdsys::ProcessIdToSessionId unless
// a test put another in place. Nonzero = answered.
typedef int (*SessionQuery)(uint32_t pid, uint32_t* session);

// Forgets the cached answer and uses `query` (null: the system's) from now on.
// REQUIRES: no other thread is inside ReportTraceFailure.
void ResetTraceFailureSessionCache(SessionQuery query);

#endif  // ZURUREDU_TRACE_FAILURE_INTERNAL_H
