// The test program's global operator new and new[] (throwing and nothrow
// forms; deletes forward to free): they allocate with malloc, and fail the
// Nth allocation of the calling thread while a test has armed them. Off by
// default. The over-aligned forms keep the standard library's own pair.
#ifndef ZURUREDU_FAILING_NEW_H
#define ZURUREDU_FAILING_NEW_H

// Makes this thread's allocation `failAt` (counted from 1 from now on) fail,
// and with `everyLater` each one after it too: the throwing forms throw
// std::bad_alloc, the nothrow forms return null.
void ArmFailingNew(int failAt, bool everyLater);
// Stops failing; returns whether an allocation failed since the arming.
bool DisarmFailingNew();

#endif  // ZURUREDU_FAILING_NEW_H
