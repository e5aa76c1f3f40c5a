// Sync points and invariant checks of the trace sink (docs/sink.md §13),
// compiled only into test builds (ZURUREDU_SINK_CHECKS): a test stops a
// thread at a named step, and a broken invariant aborts the test program.
#ifndef ZURUREDU_SINK_CHECKS_H
#define ZURUREDU_SINK_CHECKS_H

enum class SinkStep : int {
    kReserved,        // a writer's add gave it granules; nothing copied yet
    kCopied,          // a writer's bytes are copied; the commit not stored yet
    kSealLocked,      // a sealer holds the output lock; nothing packed yet
    kSealPacked,      // a sealer packed the block; not reopened yet
    kWriting,         // the output lock's holder is about to write
    kStopExchanged,   // Stop marked the sink stopped; nothing written yet
};

#ifdef ZURUREDU_SINK_CHECKS
using SinkStepHook = void (*)(SinkStep step);
// Called at every step while set; a test sets it before its threads start.
void SetSinkStepHook(SinkStepHook hook);
void RunSinkStepHook(SinkStep step);
[[noreturn]] void SinkCheckFailed(const char* condition, const char* file, int line);
#define SINK_STEP(step) RunSinkStepHook(step)
#define SINK_ASSERT(condition) ((condition) ? (void)0 : SinkCheckFailed(#condition, __FILE__, __LINE__))
#else
#define SINK_STEP(step) ((void)0)
#define SINK_ASSERT(condition) ((void)0)
#endif

#endif  // ZURUREDU_SINK_CHECKS_H
