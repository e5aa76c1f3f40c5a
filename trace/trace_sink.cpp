#include "trace/trace_sink.h"

#include <atomic>
#include <cstring>

#include "settings/trace_settings.h"
#include "trace/trace_buffer_file.h"

namespace {
// Read by every write without a lock; set and cleared under the trace mutex.
std::atomic<bool> g_toDebugger{false};

QDFileHandle g_traceFile = QD_NO_FILE;  // written only by the thread that holds the buffer's output
char g_tracePath[kTracePathSize];  // the open trace file's path, for a cut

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

bool CutTraceFile(uint64_t size) { return QDTraceFileCut(g_tracePath, g_traceFile, size) == QD_OK; }

void CloseTraceFile() {
    QDFileClose(g_traceFile);
    g_traceFile = QD_NO_FILE;
}

constexpr BlockOutput kTraceFileOutput = {&WriteTraceFile, &TraceFileSize, &CutTraceFile, &CloseTraceFile};
}  // namespace

void TraceSinkOpenDebugger() { g_toDebugger.store(true, std::memory_order_relaxed); }

bool TraceSinkOpenFile(const char* path, QDFileHandle file, uint32_t pid) {
    std::strncpy(g_tracePath, path, sizeof g_tracePath - 1);
    g_tracePath[sizeof g_tracePath - 1] = 0;
    g_traceFile = file;
    return lineblocks::Start(kTraceFileOutput, OpenBufferFile(g_tracePath, file, pid));
}

void TraceSinkWrite(const char* text, size_t length) {
    if (g_toDebugger.load(std::memory_order_relaxed)) {
        qdsys::OutputDebugStringA(text);
    } else {
        lineblocks::Append(text, length);
    }
}

void TraceSinkFlush() { lineblocks::Flush(); }

void TraceSinkClose(StopBudget budget) {
    lineblocks::Stop(budget);
    g_toDebugger.store(false, std::memory_order_relaxed);
}

void TraceSinkForgetInForkChild() {
    lineblocks::ForgetInForkChild();
    g_toDebugger.store(false, std::memory_order_relaxed);
}
