// The crash host's platform part on Windows: its ledger mapped shared, the
// deaths only this platform has, and (none) a limit of its files' sizes.
#ifndef ZURUREDU_SURVIVAL_HOST_OS_H
#define ZURUREDU_SURVIVAL_HOST_OS_H

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "survival_process.h"

// The file at `path`, created and sized to `size` bytes of zeros, mapped
// shared; null when that fails.
inline void* MapSharedFile(const char* path, size_t size) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), nullptr);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size) : nullptr;
    if (mapping) CloseHandle(mapping);  // the view keeps the mapping and the file
    CloseHandle(file);
    return view;
}

// Ends the process the way `how` names, if this platform has it:
// "terminate" is TerminateProcess of the process itself, which ends every
// thread where it is and runs no DLL's detach, with the status of a host
// the test kills. Returns when the platform has no such death.
inline void DieThePlatformWay(const char* how) {
    if (std::strcmp(how, "terminate") == 0) TerminateProcess(GetCurrentProcess(), kHostKilledStatus);
}

// Windows has no limit of a process's file sizes: false.
inline bool LimitFileSizes(unsigned long long) { return false; }

#endif  // ZURUREDU_SURVIVAL_HOST_OS_H
