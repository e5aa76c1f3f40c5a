// The test program's global operator new and new[] (throwing and nothrow
// forms; deletes forward to free): they allocate with malloc, and fail by a
// plan the allocations of the calling thread while a test has armed them.
// Off by default. The over-aligned forms keep the standard library's own pair.
#ifndef ZURUREDU_FAILING_NEW_H
#define ZURUREDU_FAILING_NEW_H

#include "failure_loop.h"

// The allocations of the thread that arms them: the throwing forms that fail
// throw std::bad_alloc, the nothrow forms return null.
FailingCalls& FailingNew();

#endif  // ZURUREDU_FAILING_NEW_H
