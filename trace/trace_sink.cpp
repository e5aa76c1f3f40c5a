#include "trace/trace_sink.h"

#include "trace/dconfig.h"
#include "trace/line_blocks.h"
#include "trace/trace_buffer_file.h"

namespace {
QDFileHandle g_traceFile = QD_NO_FILE;  // written only by the thread that holds the buffer's output

WriteOutcome WriteTraceFile(const char* bytes, size_t count) {
    const QDStatus status = QDTraceFileWrite(g_traceFile, bytes, static_cast<uint32_t>(count));
    if (status == QD_OK) return WriteOutcome::kWritten;
    // A reader that is gone and a size limit end the output; a full disk may free up again.
    return status == QD_E_BROKEN_PIPE || status == QD_E_FILE_TOO_LARGE ? WriteOutcome::kEnded : WriteOutcome::kFailed;
}

uint64_t TraceFileSize() {
    uint64_t size = 0;
    QDFileGetSize(g_traceFile, &size);
    return size;
}

bool CutTraceFile(uint64_t size) { return QDTraceFileCut(DConfig.traceFile, g_traceFile, size) == QD_OK; }

void CloseTraceFile() {
    QDFileClose(g_traceFile);
    g_traceFile = QD_NO_FILE;
}

constexpr BlockOutput kTraceFileOutput = {&WriteTraceFile, &TraceFileSize, &CutTraceFile, &CloseTraceFile};
}  // namespace

bool TraceSinkOpen(QDFileHandle file) {
    g_traceFile = file;
    return lineblocks::Start(kTraceFileOutput, OpenBufferFile(DConfig.traceFile, file, DConfig.pid));
}

void TraceSinkWrite(const char* text, size_t length) {
    if (__atomic_load_n(&DConfig.toDebugger, __ATOMIC_RELAXED)) {
        qdsys::OutputDebugStringA(text);
    } else {
        lineblocks::Append(text, length);
    }
}

void TraceSinkFlush() { lineblocks::Flush(); }

void TraceSinkClose(StopBudget budget) { lineblocks::Stop(budget); }

void TraceSinkForgetInForkChild() { lineblocks::ForgetInForkChild(); }
