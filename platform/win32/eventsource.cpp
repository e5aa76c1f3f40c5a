// The system event log calls, forwarded as they are (advapi32).
#include "win32_support.h"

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
