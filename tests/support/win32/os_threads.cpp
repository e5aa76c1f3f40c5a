/*
 * Ends threads abruptly and limits the process to a few cores while a PinnedToCores object lives.
 */
#include "os_threads.h"

#include <windows.h>

void EndCallingThreadNow() {
    TerminateThread(GetCurrentThread(), 0);
    for (;;) Sleep(INFINITE);
}

void IgnoreLeaksOfCallingThread() {}

PinnedToCores::PinnedToCores(int cores) {
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    saved_[0] = process;
    DWORD_PTR pinned = 0;
    // Takes the lowest allowed cores: a process mask of binary 1101 with two cores asked for gives
    // 0101.
    for (unsigned bit = 0, taken = 0; bit < sizeof(DWORD_PTR) * 8 && taken < static_cast<unsigned>(cores); ++bit) {
        if (process & (DWORD_PTR{1} << bit)) {
            pinned |= DWORD_PTR{1} << bit;
            ++taken;
        }
    }
    SetProcessAffinityMask(GetCurrentProcess(), pinned);
}

PinnedToCores::~PinnedToCores() { SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(saved_[0])); }
