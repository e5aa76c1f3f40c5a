// Test hook of the Windows system event log calls: the advapi32 functions the
// backend calls are kept in a table (name, the function in use, the system's
// own), so that tests can put recording versions in their place.
#ifndef QD_WIN32_EVENTSOURCE_HOOK_H
#define QD_WIN32_EVENTSOURCE_HOOK_H

#include "platform/qd_platform.h"  // before <windows.h>, whose macros clash with its names

#include <windows.h>

#include "platform/call_table.h"

namespace qdsys {

using EventLogCallPointer = qdcalls::Pointer;

using RegisterEventSourceCall = HANDLE(WINAPI*)(LPCWSTR server, LPCWSTR source);
using ReportEventCall = BOOL(WINAPI*)(HANDLE source, WORD type, WORD category, DWORD eventId, PSID userSid,
                                      WORD numStrings, DWORD dataSize, LPCWSTR* strings, LPVOID rawData);
using DeregisterEventSourceCall = BOOL(WINAPI*)(HANDLE source);

// Puts `replacement` in place of the call named `name` ("RegisterEventSourceW",
// "ReportEventW", "DeregisterEventSource"); null restores the system's.
// Returns the function used until now, or null for an unknown name. For
// tests: change it only while no other thread reports an event.
EventLogCallPointer SetEventLogCall(const char* name, EventLogCallPointer replacement);

}  // namespace qdsys

#endif  // QD_WIN32_EVENTSOURCE_HOOK_H
