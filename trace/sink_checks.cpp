/*
 * Passes sink steps to a replaceable hook and aborts on a broken invariant, when
 * ZURUREDU_SINK_CHECKS is defined.
 */
#include "trace/sink_checks.h"

#ifdef ZURUREDU_SINK_CHECKS
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<SinkStepHook> g_stepHook{nullptr};
}

void SetSinkStepHook(SinkStepHook hook) { g_stepHook.store(hook, std::memory_order_release); }

void RunSinkStepHook(SinkStep step) {
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    if (const SinkStepHook hook = g_stepHook.load(std::memory_order_acquire)) hook(step);
}

void SinkCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: sink invariant broken: %s\n", file, line, condition);
    std::abort();
}
#endif
