// The receiving end of the debugger channel: the texts other processes send
// to it, each with the sender's process id.
#ifndef ZURUREDU_CLI_DEBUG_CHANNEL_H
#define ZURUREDU_CLI_DEBUG_CHANNEL_H

#include <cstdint>
#include <functional>
#include <string>

#include "tools/cli/listen_stop.h"

struct DebugText {
    uint32_t pid;      // the sender's process id
    std::string text;  // the text as it arrived (the channel may have cut it)
};

struct ListenHandlers {
    // Called once the channel is open, with what is listened to.
    std::function<void(const std::string& channel)> ready;
    // Called on the listening thread for each text as it arrives, once the
    // channel is free for the next writer.
    std::function<void(DebugText&& text)> received;
};

// Receives texts until `stop` is asked or the user interrupts (Ctrl-C), then
// releases the channel and returns 0. A stop asked while texts keep coming
// ends the loop before the next one is taken. `global`: the names of
// session 0 (services) instead of this session's. Throws a Failure when the
// channel cannot be opened (another listener has it, the global names are
// refused). Where a process's debugger output has no receiving end (Linux:
// it is the process's standard error), says so in one line on standard
// error and returns kExitUsage.
int ListenToDebugChannel(bool global, ListenStop& stop, const ListenHandlers& handlers);

#endif  // ZURUREDU_CLI_DEBUG_CHANNEL_H
