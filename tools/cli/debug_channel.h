// The receiving end of the debugger channel: the texts other processes send
// to it, each with the sender's process id.
#ifndef ZURUREDU_CLI_DEBUG_CHANNEL_H
#define ZURUREDU_CLI_DEBUG_CHANNEL_H

#include <cstdint>
#include <functional>
#include <string>

struct DebugText {
    uint32_t pid;      // the sender's process id
    std::string text;  // the text as it arrived (the channel may have cut it)
};

struct ListenHandlers {
    // Called once the channel is open, with what is listened to.
    std::function<void(const std::string& channel)> ready;
    // Called on the listening thread for each text as it arrives; false stops.
    std::function<bool(const DebugText& text)> received;
};

// Receives texts until `received` returns false or the user interrupts
// (Ctrl-C), then releases the channel and returns 0. `global`: the names of
// session 0 (services) instead of this session's. Throws a Failure when the
// channel cannot be opened (another listener has it, the global names are
// refused). Where a process's debugger output has no receiving end (Linux:
// it is the process's standard error), says so in one line on standard
// error and returns kExitUsage.
int ListenToDebugChannel(bool global, const ListenHandlers& handlers);

#endif  // ZURUREDU_CLI_DEBUG_CHANNEL_H
