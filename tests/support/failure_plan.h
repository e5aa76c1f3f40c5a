// Which call of a hooked operation fails in one run of a failure loop.
#ifndef ZURUREDU_TEST_FAILURE_PLAN_H
#define ZURUREDU_TEST_FAILURE_PLAN_H

struct FailurePlan {
    int failAt = 0;           // the call that fails, counted from 1
    bool everyLater = false;  // the later ones fail too
    int calls = 0;
    bool met = false;         // a call failed in this run

    // Counts one call and says whether it fails.
    bool NextCallFails() {
        ++calls;
        const bool fails = calls == failAt || (everyLater && calls > failAt);
        met = met || fails;
        return fails;
    }
};

#endif  // ZURUREDU_TEST_FAILURE_PLAN_H
