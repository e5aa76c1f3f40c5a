#include "trace/trace_file.h"

#include <cstdio>
#include <cstring>

#include "eventlog/trace_failure.h"
#include "platform/qd_platform.h"
#include "settings/trace_settings.h"
#include "survival/buffer_recovery.h"
#include "survival/trace_file_name.h"
#include "trace/trace_line.h"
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

// Reports the failure `format` of the file at `path` and empties `path`.
bool FailTraceFile(const char* processName, const char* format, char (&path)[kTracePathSize]) {
    char message[kMessageBufferSize];
    QDFormat(message, sizeof message, format, path);
    message[sizeof message - 1] = 0;  // a cut text has no terminator on Windows
    path[0] = 0;
    ReportTraceFailure(processName, message);
    return false;
}
}  // namespace

bool OpenTraceFile(const TraceFileRequest& request, char (&path)[kTracePathSize]) {
    // What processes that died left in their buffer files goes to their
    // trace files first (docs/sink.md §15).
    RecoverTraceDirectory(request.directory, nullptr, nullptr);

    QDLocalTime t = {};
    QDTimeGetLocal(&t);
    char namePart[260];
    FileNamePart(request.processName, namePart);
    std::strncpy(path, request.directory, sizeof path - 1);
    path[sizeof path - 1] = 0;
    size_t directoryLength = std::strlen(path);
    size_t room = sizeof path - directoryLength;  // never past the field
    std::snprintf(path + directoryLength, room < kTraceFileNameBound + 1 ? room : kTraceFileNameBound + 1,
                  ZURUREDU_TRACE_FILE_NAME_FORMAT, t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.milliseconds, namePart,
                  static_cast<unsigned long>(request.pid));

    QDFileHandle file = QD_NO_FILE;
    if (QDTraceFileOpen(path, request.append ? 1 : 0, &file) != QD_OK) {
        return FailTraceFile(request.processName, "zururedu could not open trace file \"%s\"", path);
    }
    if (!TraceSinkOpenFile(path, file, request.pid)) {
        return FailTraceFile(request.processName, "zururedu could not allocate trace file \"%s\" buffer", path);
    }
    return true;
}

void WriteStartupBanner(const char* processName, uint32_t level, uint32_t buflen, const char* traceFile) {
    WriteTraceLineFormatted(processName, "------ %s Inited ZURUREDU DConfig level=%u  buflen=%lu  %s%s ------\n",
                            processName, static_cast<unsigned>(level), static_cast<unsigned long>(buflen),
                            traceFile ? "filename=" : "DebuggerOutput", traceFile ? traceFile : "");
}
