#include "trace/trace_sink.h"

#include "trace/dconfig.h"
#include "trace/line_blocks.h"

namespace {
// A line whose copy has not finished by then is left out at unload.
constexpr unsigned kUnloadWaitMilliseconds = 500;

QDFileHandle g_traceFile = QD_NO_FILE;  // written only by the thread that holds the buffer's output

bool WriteTraceFile(const char* bytes, size_t count) {
    const QDStatus status = QDTraceFileWrite(g_traceFile, bytes, static_cast<uint32_t>(count));
    // A reader that is gone and a size limit end the output; other failures lose one write.
    return status != QD_E_BROKEN_PIPE && status != QD_E_FILE_TOO_LARGE;
}

uint64_t TraceFileSize() {
    uint64_t size = 0;
    QDFileGetSize(g_traceFile, &size);
    return size;
}

void CutTraceFile(uint64_t size) { QDTraceFileCut(DConfig.traceFile, g_traceFile, size); }

void CloseTraceFile() {
    QDFileClose(g_traceFile);
    g_traceFile = QD_NO_FILE;
}

constexpr BlockOutput kTraceFileOutput = {&WriteTraceFile, &TraceFileSize, &CutTraceFile, &CloseTraceFile};
}  // namespace

bool TraceSinkOpen(QDFileHandle file) {
    g_traceFile = file;
    return lineblocks::Start(kTraceFileOutput);
}

void TraceSinkWrite(const char* text, size_t length) {
    if (__atomic_load_n(&DConfig.toDebugger, __ATOMIC_RELAXED)) {
        qdsys::OutputDebugStringA(text);
    } else {
        lineblocks::Append(text, length);
    }
}

void TraceSinkFlush() { lineblocks::Flush(); }

void TraceSinkClose(bool processEnding) {
    lineblocks::Stop(kUnloadWaitMilliseconds, processEnding);
}

void TraceSinkForgetInForkChild() { lineblocks::ForgetInForkChild(); }
