// How long an unload waits, in one record that the detach hands down to the
// reset and the sink (docs/sink.md §10, §11).
#ifndef ZURUREDU_UNLOAD_BUDGET_H
#define ZURUREDU_UNLOAD_BUDGET_H

#include "trace/line_blocks.h"

struct UnloadBudget {
    StopBudget sink;              // the sink's stop: copies in flight, a write in progress
    unsigned loaderMilliseconds;  // first calls on their way to the trace mutex
};

// An unload while other threads may trace (exit, dlclose, FreeLibrary): a
// line whose copy has not finished in 500 ms is left out; a block's write in
// progress is waited for up to 5 s. A first call that has not reached the
// mutex in 2 s is left to find it gone (it then sees tracing off).
constexpr UnloadBudget kUnloadBudget = {{500, 5000, false}, 2000};
// The Windows process end: the system has ended the other threads, so
// copies get 20 ms (their writers are presumed gone) and no loader is waited for.
constexpr UnloadBudget kProcessEndBudget = {{20, 5000, true}, 0};

#endif  // ZURUREDU_UNLOAD_BUDGET_H
