// The host's resident memory, for leak checks of hosts.
#ifndef ZURUREDU_RESIDENT_MEMORY_H
#define ZURUREDU_RESIDENT_MEMORY_H

#include <unistd.h>

#include <cstdio>

// Bytes of the process in memory now; 0 when unknown.
inline unsigned long long ResidentBytes() {
    unsigned long long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    const bool read = std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) : 0;
}

#endif  // ZURUREDU_RESIDENT_MEMORY_H
