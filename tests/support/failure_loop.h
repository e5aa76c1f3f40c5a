// The failure loop of the reliability tests: an operation run with call N of
// a hooked function failing, for N = 1, 2, ... until a run meets no failure,
// so that the operation meets each of its failure points once.
#ifndef ZURUREDU_TEST_FAILURE_LOOP_H
#define ZURUREDU_TEST_FAILURE_LOOP_H

#include <gtest/gtest.h>

#include <string>

#include "failure_plan.h"

// Calls that a test can make fail, through the hook its code offers.
class FailingCalls {
public:
    // What fails, as the messages name it: "allocation", "open".
    virtual const char* Name() const = 0;
    // From now on the calls follow `plan`, counted from the next one.
    virtual void Arm(const FailurePlan& plan) = 0;
    // The calls no longer fail; returns whether one failed since Arm.
    virtual bool Disarm() = 0;

protected:
    ~FailingCalls() = default;
};

// An operation that still meets a failure after this many runs never completes.
constexpr int kMaxFailurePoints = 5000;

// Runs prepare(), then operation() with call N of `calls` failing (with
// `everyLater`, each one after it too), for N = 1, 2, ... until a run meets
// no failure; check(met) sees whether this run met it, under a trace naming
// N. Returns the number of runs, or 0 after failing the test at the bound.
template <typename Prepare, typename Operation, typename Check>
int ForEveryFailurePoint(FailingCalls& calls, bool everyLater, Prepare prepare, Operation operation, Check check) {
    const std::string failing = everyLater ? " and later" : " alone";
    for (int n = 1; n <= kMaxFailurePoints; ++n) {
        prepare();
        calls.Arm(FailurePlan{n, everyLater});
        operation();
        const bool met = calls.Disarm();
        SCOPED_TRACE(std::string(calls.Name()) + " " + std::to_string(n) + failing);
        check(met);
        if (!met) return n;
    }
    ADD_FAILURE() << "the operation still met a failure with " << calls.Name() << " " << kMaxFailurePoints
                  << failing << " failing: it never completes";
    return 0;
}

#endif  // ZURUREDU_TEST_FAILURE_LOOP_H
