// The system event log calls, forwarded as they are (advapi32) through a
// table that tests may change (eventsource_hook.h).
#include "win32_support.h"
#include "eventsource_hook.h"

#include "platform/call_table.h"

// The layer's event types are the Windows ones, passed on unchanged.
static_assert(qdsys::kEventLogErrorType == EVENTLOG_ERROR_TYPE, "event type");
static_assert(qdsys::kEventLogWarningType == EVENTLOG_WARNING_TYPE, "event type");
static_assert(qdsys::kEventLogInformationType == EVENTLOG_INFORMATION_TYPE, "event type");

namespace qdsys {

namespace {

// In the order of Index.
enum Index { kRegister, kReport, kDeregister, kCount };
qdcalls::Entry table[kCount] = {
    {"RegisterEventSourceW", &::RegisterEventSourceW},
    {"ReportEventW", &::ReportEventW},
    {"DeregisterEventSource", &::DeregisterEventSource},
};

}  // namespace

EventSource RegisterEventSourceW(const char16_t* server, const char16_t* source) {
    return qdcalls::Current<RegisterEventSourceCall>(table, kRegister)(AsWide(server), AsWide(source));
}

int ReportEventW(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 void* userSid, uint16_t numStrings, uint32_t dataSize,
                 const char16_t** strings, void* rawData) {
    const ReportEventCall report = qdcalls::Current<ReportEventCall>(table, kReport);
    return report(static_cast<HANDLE>(source), type, category, eventId, static_cast<PSID>(userSid), numStrings,
                  dataSize, reinterpret_cast<LPCWSTR*>(strings), rawData);
}

int DeregisterEventSource(EventSource source) {
    return qdcalls::Current<DeregisterEventSourceCall>(table, kDeregister)(static_cast<HANDLE>(source));
}

EventLogCallPointer SetEventLogCall(const char* name, EventLogCallPointer replacement) {
    return qdcalls::Replace(table, name, replacement);
}

}  // namespace qdsys
