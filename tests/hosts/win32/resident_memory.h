// The host's resident memory, for leak checks of hosts.
#ifndef ZURUREDU_RESIDENT_MEMORY_H
#define ZURUREDU_RESIDENT_MEMORY_H

#include <windows.h>
#include <psapi.h>

// Bytes of the process in memory now (its working set); 0 when unknown.
inline unsigned long long ResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

#endif  // ZURUREDU_RESIDENT_MEMORY_H
