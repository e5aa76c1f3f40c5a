#include "eventlog/trace_failure.h"

#include <atomic>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/trace_failure_internal.h"
#include "platform/qd_platform.h"

namespace {

constexpr size_t kProcessNameSize = 260;
constexpr size_t kMessageSize = 1000;
constexpr int32_t kErrorLevel = 4;

// Process-wide: whether the process was asked, and whether it runs as a
// service does (not interactive; a process that cannot say is taken for
// interactive). Atomics without a lock: racing first calls compute and store
// the same answer. The answer is stored before the asked flag is released,
// so a thread that acquires the flag reads the answer, not the starting 0.
std::atomic<int> interactiveAsked{0};
std::atomic<int> runsAsService{0};
// Replaced only by the test hook, while no report runs.
InteractiveQuery interactiveQuery = QDProcessIsInteractive;

bool RunsAsService() {
    if (interactiveAsked.load(std::memory_order_acquire) == 0) {
        bool interactive = true;
        const bool service = interactiveQuery(&interactive) == QD_OK && !interactive;
        runsAsService.store(service ? 1 : 0, std::memory_order_relaxed);
        interactiveAsked.store(1, std::memory_order_release);
        return service;
    }
    return runsAsService.load(std::memory_order_relaxed) != 0;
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

void ResetTraceFailureInteractiveCache(InteractiveQuery query) {
    interactiveAsked.store(0, std::memory_order_relaxed);
    runsAsService.store(0, std::memory_order_relaxed);
    interactiveQuery = query ? query : QDProcessIsInteractive;
}

uint32_t ReportTraceFailure(const char* processName, const char* message) {
    if (!RunsAsService()) return 0;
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
