// A fuzz target's in-process trace configuration: set up, everything
// traced, lines going to a scratch trace file that is read back per input.
#ifndef ZURUREDU_FUZZ_SCRATCH_TRACE_H
#define ZURUREDU_FUZZ_SCRATCH_TRACE_H

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lifecycle/unload_budget.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"

class ScratchTrace {
public:
    // Sets DConfig up and hands the sink a new file under the temporary directory.
    ScratchTrace() {
        DConfig.level = 99;
        DConfig.state = ZURUREDU_STATE_SET_UP;
        DConfig.pid = 1234;
        std::strcpy(DConfig.modules, "all");
        char pattern[] = "/tmp/zururedu-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        path_ = pattern;
        // The sink puts its buffer file beside the trace file it is told of.
        std::strcpy(DConfig.traceFile, pattern);
        QDFileHandle file = QD_NO_FILE;
        if (QDTraceFileOpen(path_.c_str(), 1, &file) != QD_OK || !TraceSinkOpenFile(path_.c_str(), file, DConfig.pid)) std::abort();
    }

    // A clean close removes the sink's buffer file.
    ~ScratchTrace() {
        TraceSinkClose(kUnloadBudget.sink);
        unlink(path_.c_str());
    }

    // What the calls since the previous Take wrote; the file starts empty again.
    std::string Take() {
        TraceSinkFlush();
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (truncate(path_.c_str(), 0) != 0) std::abort();
        return bytes.str();
    }

private:
    std::string path_;
};

#endif  // ZURUREDU_FUZZ_SCRATCH_TRACE_H
