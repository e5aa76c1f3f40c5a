// The test program's global operator new and new[] (throwing and nothrow
// forms; deletes forward to free): they allocate with malloc, and fail the
// Nth allocation of the calling thread while a test has armed them. Off by
// default. The over-aligned forms keep the standard library's own pair.
#ifndef ZURUREDU_FAILING_NEW_H
#define ZURUREDU_FAILING_NEW_H

#include <gtest/gtest.h>

#include <string>

// Makes this thread's allocation `failAt` (counted from 1 from now on) fail,
// and with `everyLater` each one after it too: the throwing forms throw
// std::bad_alloc, the nothrow forms return null.
void ArmFailingNew(int failAt, bool everyLater);
// Stops failing; returns whether an allocation failed since the arming.
bool DisarmFailingNew();

// Runs prepare(), then operation() with allocation N failing, for N = 1, 2,
// ... until a run meets no failure; check() sees whether this one met it.
// Returns the number of runs.
template <typename Prepare, typename Operation, typename Check>
int ForEveryFailingNew(bool everyLater, Prepare prepare, Operation operation, Check check) {
    for (int n = 1; n < 5000; ++n) {
        prepare();
        ArmFailingNew(n, everyLater);
        operation();
        const bool met = DisarmFailingNew();
        SCOPED_TRACE("allocation " + std::to_string(n) + (everyLater ? " and later" : " alone"));
        check(met);
        if (!met) return n;
    }
    ADD_FAILURE() << "the operation never completed";
    return 0;
}

#endif  // ZURUREDU_FAILING_NEW_H
