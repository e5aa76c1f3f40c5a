// Test hooks of the failure reports: the cached answer whether the process
// is interactive, and its query.
#ifndef ZURUREDU_TRACE_FAILURE_INTERNAL_H
#define ZURUREDU_TRACE_FAILURE_INTERNAL_H

#include "platform/qd_platform.h"

// The query that fills the cache; QDProcessIsInteractive unless a test put
// another in place.
typedef QDStatus (*InteractiveQuery)(bool* interactive);

// Forgets the cached answer and uses `query` (null: the system's) from now on.
// REQUIRES: no other thread is inside ReportTraceFailure.
void ResetTraceFailureInteractiveCache(InteractiveQuery query);

#endif  // ZURUREDU_TRACE_FAILURE_INTERNAL_H
