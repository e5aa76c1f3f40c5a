// zururedu listen run in this process (receiving on a thread of the test,
// printing on the listener's own thread) with a printer that stops before
// each batch until the test lets it print, and its standard output in a
// scratch file. The scenario is a list of steps, played in order.
#ifndef ZURUREDU_TEST_LISTEN_IN_PROCESS_H
#define ZURUREDU_TEST_LISTEN_IN_PROCESS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/cli/listen_run.h"

struct ListenStep {
    enum Kind {
        kSend,     // a text from `pid`, handed over when the call returns
        kHold,     // wait until the printer holds its next batch, unprinted
        kRelease,  // let the printer print the batch it holds
        kEnd,      // the listening is asked to stop, as at Ctrl-C
    } kind;
    uint32_t pid = 0;
    std::string text;
};

struct ListenScenario {
    size_t queueCapacity;
    ListenOptions options;
    std::vector<ListenStep> steps;
};

// Sends a text into the channel; false (and a failure recorded) when the
// listener did not take it.
using ListenSender = std::function<bool(uint32_t pid, const std::string& text)>;
using ListenChannel = decltype(ListenSeams::channel);

struct ListenOutcome {
    int status = -1;
    std::string out;  // standard output, byte for byte
    std::string err;  // the listener's standard error
};

// Plays `scenario` against `channel`, sending with `send`. After the last
// step every held batch is let go and the listening is asked to stop.
ListenOutcome PlayListen(const ListenScenario& scenario, ListenChannel channel, const ListenSender& send);

// The test's own channel: it hands each text to the listener's receiving
// side on the listening thread; SendToTestChannel returns once that is done.
int TestListenChannel(bool global, ListenStop& stop, const ListenHandlers& handlers);
bool SendToTestChannel(uint32_t pid, const std::string& text);
// PlayListen with the test's channel.
ListenOutcome PlayListenWithTestChannel(const ListenScenario& scenario);

#endif  // ZURUREDU_TEST_LISTEN_IN_PROCESS_H
