// The system event log calls, forwarded as they are (advapi32).
#include "win32_support.h"

// The layer's event types are the Windows ones, passed on unchanged.
static_assert(qdsys::kEventLogErrorType == EVENTLOG_ERROR_TYPE, "event type");
static_assert(qdsys::kEventLogWarningType == EVENTLOG_WARNING_TYPE, "event type");
static_assert(qdsys::kEventLogInformationType == EVENTLOG_INFORMATION_TYPE, "event type");

namespace qdsys {

EventSource RegisterEventSourceW(const char16_t* server, const char16_t* source) {
    return ::RegisterEventSourceW(AsWide(server), AsWide(source));
}

int ReportEventW(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 void* userSid, uint16_t numStrings, uint32_t dataSize,
                 const char16_t** strings, void* rawData) {
    return ::ReportEventW(static_cast<HANDLE>(source), type, category, eventId,
                          static_cast<PSID>(userSid), numStrings, dataSize,
                          reinterpret_cast<LPCWSTR*>(strings), rawData);
}

int DeregisterEventSource(EventSource source) {
    return ::DeregisterEventSource(static_cast<HANDLE>(source));
}

}  // namespace qdsys
