// The system event log calls, forwarded as they are (advapi32) through a
// table that tests may change (eventsource_hook.h).
#include "win32_support.h"
#include "eventsource_hook.h"

#include <atomic>
#include <cstring>

// The layer's event types are the Windows ones, passed on unchanged.
static_assert(qdsys::kEventLogErrorType == EVENTLOG_ERROR_TYPE, "event type");
static_assert(qdsys::kEventLogWarningType == EVENTLOG_WARNING_TYPE, "event type");
static_assert(qdsys::kEventLogInformationType == EVENTLOG_INFORMATION_TYPE, "event type");

namespace qdsys {

namespace {

struct Entry {
    template <typename Call>
    Entry(const char* callName, Call call)
        : name(callName),
          current(reinterpret_cast<EventLogCallPointer>(call)),
          original(reinterpret_cast<EventLogCallPointer>(call)) {}
    const char* name;
    std::atomic<EventLogCallPointer> current;  // read relaxed: tests replace it before the calls that meet it
    EventLogCallPointer original;
};

// In the order of Index.
enum Index { kRegister, kReport, kDeregister, kCount };
Entry table[kCount] = {
    {"RegisterEventSourceW", &::RegisterEventSourceW},
    {"ReportEventW", &::ReportEventW},
    {"DeregisterEventSource", &::DeregisterEventSource},
};

template <typename Call>
Call Current(Index index) {
    return reinterpret_cast<Call>(table[index].current.load(std::memory_order_relaxed));
}

}  // namespace

EventSource RegisterEventSourceW(const char16_t* server, const char16_t* source) {
    return Current<RegisterEventSourceCall>(kRegister)(AsWide(server), AsWide(source));
}

int ReportEventW(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 void* userSid, uint16_t numStrings, uint32_t dataSize,
                 const char16_t** strings, void* rawData) {
    return Current<ReportEventCall>(kReport)(static_cast<HANDLE>(source), type, category, eventId,
                                             static_cast<PSID>(userSid), numStrings, dataSize,
                                             reinterpret_cast<LPCWSTR*>(strings), rawData);
}

int DeregisterEventSource(EventSource source) {
    return Current<DeregisterEventSourceCall>(kDeregister)(static_cast<HANDLE>(source));
}

EventLogCallPointer SetEventLogCall(const char* name, EventLogCallPointer replacement) {
    for (Entry& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.current.exchange(replacement ? replacement : entry.original);
        }
    }
    return nullptr;
}

}  // namespace qdsys
