#include "eventlog/trace_failure.h"

#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/trace_failure_internal.h"
#include "qd_platform.h"

namespace {

constexpr size_t kProcessNameSize = 260;
constexpr size_t kMessageSize = 1000;
constexpr int32_t kErrorLevel = 4;

// Process-wide: whether the session was tested, and whether it is session 0.
// Read and written without a lock; racing first calls compute the same answer.
int sessionTested = 0;
int sessionZero = 0;
SessionQuery sessionQuery = qdsys::ProcessIdToSessionId;

bool RunsInSessionZero() {
    if (!sessionTested) {
        uint32_t session = 0;
        bool zero = sessionQuery(qdsys::GetCurrentProcessId(), &session) && session == 0;
        sessionZero = zero ? 1 : 0;
        sessionTested = 1;
    }
    return sessionZero != 0;
}

// Converts `text` into the zeroed `buffer` of `size` characters, cut to fit
// (never between the halves of a surrogate pair). Bytes that are not narrow
// text become U+FFFD, so the rest of the text survives.
void ConvertCut(const char* text, char16_t* buffer, size_t size) {
    size_t length = QDStrLenA(text);
    std::vector<char16_t> wide(length + 1, 0);  // each byte gives at most one unit
    QDAnsiToUnicodeReplacing(wide.data(), text, static_cast<uint32_t>(wide.size() * sizeof(char16_t)));
    size_t count = QDStrLenW(wide.data());
    if (count > size - 1) {
        count = size - 1;
        if (wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
    }
    for (size_t i = 0; i < count; ++i) buffer[i] = wide[i];
}

}  // namespace

void ResetTraceFailureSessionCache(SessionQuery query) {
    sessionTested = 0;
    sessionZero = 0;
    sessionQuery = query ? query : qdsys::ProcessIdToSessionId;
}

uint32_t ReportTraceFailure(const char* processName, const char* message) {
    if (!RunsInSessionZero()) return 0;
    char16_t name[kProcessNameSize] = {};
    char16_t text[kMessageSize] = {};
    try {
        ConvertCut(processName, name, kProcessNameSize);
        ConvertCut(message, text, kMessageSize);
    } catch (...) {
        // Without memory for the conversion the texts stay as far as they got.
    }
    EventLogContext* context = nullptr;
    EventLogOpen(&context, nullptr, name, nullptr);
    EventLogWrite(context, kErrorLevel, text, LOG_TARV);
    return EventLogClose(&context);
}
