// Where a trace call of the tool went, read from DConfig after the call.
#ifndef ZURUREDU_CLI_TRACE_OUTCOME_H
#define ZURUREDU_CLI_TRACE_OUTCOME_H

#include <cstdint>
#include <string>

struct TraceOutcome {
    bool traced = false;
    std::string place;   // when traced: the trace file's path or the debugger channel
    std::string reason;  // when not: the gate that stopped it
};

// The library's gates in its order: state, level, module filter. (A process
// that is set up always has a sink: the file, or the debugger channel.)
TraceOutcome FindTraceOutcome(const char* module, uint32_t level);

#endif  // ZURUREDU_CLI_TRACE_OUTCOME_H
