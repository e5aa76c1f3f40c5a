// A hang of a host becomes an exit status the test sees: the watchdog ends
// the process with kHostWatchdogStatus if it still runs after `seconds`.
// It cannot help once Windows has begun to end the process (ExitProcess
// ends every other thread first): the test's own time limit covers that.
#ifndef ZURUREDU_HOST_WATCHDOG_H
#define ZURUREDU_HOST_WATCHDOG_H

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sink_sequence.h"

inline void StartHostWatchdog(int seconds) {
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::_Exit(kHostWatchdogStatus);
    }).detach();
}

#endif  // ZURUREDU_HOST_WATCHDOG_H
