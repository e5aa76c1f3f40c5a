// A fuzz target's in-process trace configuration: set up, everything
// traced, lines going to an anonymous scratch file.
#ifndef ZURUREDU_FUZZ_SCRATCH_TRACE_H
#define ZURUREDU_FUZZ_SCRATCH_TRACE_H

#include <cstdio>
#include <cstring>

#include "trace/dconfig.h"

// Sets DConfig up and returns the scratch stream the lines go to.
inline std::FILE* SetUpScratchTrace() {
    DConfig.level = 99;
    DConfig.state = ZURUREDU_STATE_SET_UP;
    DConfig.pid = 1234;
    std::strcpy(DConfig.modules, "all");
    std::strcpy(DConfig.traceFile, "scratch");
    traceStream = std::tmpfile();
    return traceStream;
}

#endif  // ZURUREDU_FUZZ_SCRATCH_TRACE_H
