/*
 * Runs the trace path inside the test process and gives back the text that reached the trace file.
 * SetUp fills DConfig, fixes the clock and ids and hands a scratch file to the sink; Take flushes
 * the sink and returns what was added since the last call. The thread id sits in one global that
 * SetUp restores, so a test's change to it ends with that test.
 */
#include "trace_fixture.h"

#include <cstdio>
#include <cstring>

#include "lifecycle/trace_reset.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"
#include "trace/trace_sink.h"
#include "trace_lines.h"

namespace {
uint32_t g_threadId = kFixedThreadId;
QDStatus FixedClock(QDLocalTime* t) {
    *t = FixedTestTime();
    return QD_OK;
}
uint32_t FixedThreadId() { return g_threadId; }
}  // namespace

QDLocalTime FixedTestTime() { return QDLocalTime{2024, 3, 4, 7, 9, 5, 1, 42}; }

void SetFixedThreadId(uint32_t tid) { g_threadId = tid; }

// The date is literal text here, so a change to FixedTestTime must be repeated in this format.
// Short ids are zero-filled to six digits, longer ones widen the line, and the module is padded or
// cut to 14 characters.
std::string FixedHeader(const char* module, uint32_t pid, uint32_t tid) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "2024/07/03 09:05:01.042 [%06lu,%06lu]%-14.14s - ",
                  static_cast<unsigned long>(pid), static_cast<unsigned long>(tid), module);
    return buf;
}

void TraceFixture::SetUp() {
    g_threadId = kFixedThreadId;
    SetTraceHeaderSources(&FixedClock, &FixedThreadId);
    DConfig.level = 99;
    DConfig.buflen = 32;
    DConfig.state = ZURUREDU_STATE_SET_UP;
    DConfig.pid = kFixedPid;
    std::strcpy(DConfig.modules, "all");
    DConfig.toDebugger = 0;
    DConfig.append = 1;
    std::strcpy(DConfig.traceFile, "captured");
    file_ = std::make_unique<CapturedTraceFile>();
}

void TraceFixture::TearDown() {
    file_.reset();
    SetTraceHeaderSources(nullptr, nullptr);
}

CapturedTraceFile::CapturedTraceFile() {
    const std::string path = dir_.file("captured.TRC");
    QDFileHandle file = QD_NO_FILE;
    EXPECT_EQ(QDTraceFileOpen(path.c_str(), 1, &file), QD_OK);
    EXPECT_TRUE(TraceSinkOpenFile(path.c_str(), file, kFixedPid));
}

// This body runs before dir_ is destroyed, so the sink closes the file before its directory is
// removed.
CapturedTraceFile::~CapturedTraceFile() { TraceSinkClose(kUnloadBudget.sink); }

std::string CapturedTraceFile::Take() {
    TraceSinkFlush();
    const std::string bytes = ReadWholeFile(dir_.file("captured.TRC"));
    // A file that has become shorter since the last call yields no text.
    const size_t from = taken_ < bytes.size() ? taken_ : bytes.size();
    taken_ = bytes.size();
    // The calls' own text: each line end of the file back to a line feed.
    const std::string lineEnd = kTraceLineEnd;
    std::string text;
    for (size_t at = from; at < bytes.size();) {
        size_t end = bytes.find(lineEnd, at);
        if (end == std::string::npos) end = bytes.size();
        const std::string piece = bytes.substr(at, end - at);
        if (piece.find('\n') != std::string::npos) ADD_FAILURE() << "a bare line feed in the trace file";
        text += piece;
        if (end < bytes.size()) text += '\n';
        at = end + lineEnd.size();
    }
    return text;
}

void ResetToNotLoaded() {
    TraceSinkClose(kUnloadBudget.sink);
    ResetTraceRecordToNotLoaded();
}
