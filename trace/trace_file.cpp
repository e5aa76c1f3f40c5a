#include "trace/trace_file.h"

#include <cstdio>
#include <cstring>

#include "eventlog/trace_failure.h"
#include "platform/qd_platform.h"
#include "settings/trace_settings.h"
#include "survival/buffer_recovery.h"
#include "survival/trace_file_name.h"
#include "trace/dconfig.h"
#include "trace/trace_sink.h"

namespace {
constexpr size_t kMessageBufferSize = 400;

// The process name as it may appear in a file name: a separator would move
// the file out of the trace directory, so each becomes '_'.
void FileNamePart(const char* processName, char (&out)[260]) {
    std::strncpy(out, processName, sizeof out - 1);
    out[sizeof out - 1] = 0;
    for (char* p = out; *p; ++p) {
        if (QDIsPathSeparatorW(static_cast<unsigned char>(*p))) *p = '_';
    }
}

void FailTraceFile(const char* processName, const char* format) {
    SetTraceState(ZURUREDU_STATE_OFF);
    char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, format, DConfig.traceFile);
    DConfig.traceFile[0] = 0;
    ReportTraceFailure(processName, message);
}
}  // namespace

void OpenTraceFile(const char* processName) {
    if (!TraceEnabled()) return;  // level none: no file, the bare directory stays

    // What processes that died left in their buffer files goes to their
    // trace files first (docs/sink.md §15).
    RecoverTraceDirectory(DConfig.traceFile, nullptr, nullptr);

    QDLocalTime t = {};
    QDTimeGetLocal(&t);
    char namePart[260];
    FileNamePart(processName, namePart);
    size_t directoryLength = std::strlen(DConfig.traceFile);
    size_t room = sizeof DConfig.traceFile - directoryLength;  // never past the field
    std::snprintf(DConfig.traceFile + directoryLength, room < kTraceFileNameBound + 1 ? room : kTraceFileNameBound + 1,
                  ZURUREDU_TRACE_FILE_NAME_FORMAT, t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.milliseconds, namePart,
                  static_cast<unsigned long>(DConfig.pid));

    QDFileHandle file = QD_NO_FILE;
    if (QDTraceFileOpen(DConfig.traceFile, DConfig.append, &file) != QD_OK) {
        FailTraceFile(processName, "zururedu could not open trace file \"%s\"");
        return;
    }
    if (!TraceSinkOpen(file)) {
        FailTraceFile(processName, "zururedu could not allocate trace file \"%s\" buffer");
    }
}

void WriteStartupBanner(const char* processName) {
    const bool debugger = DConfig.toDebugger != 0;
    DebugMessage(processName, ZURUREDU_LEVEL_INOUT,
                 "------ %s Inited ZURUREDU DConfig level=%u  buflen=%lu  %s%s ------\n",
                 processName, static_cast<unsigned>(DConfig.level),
                 static_cast<unsigned long>(DConfig.buflen),
                 debugger ? "DebuggerOutput" : "filename=", debugger ? "" : DConfig.traceFile);
}
