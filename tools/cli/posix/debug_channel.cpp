/*
 * Declines to listen on Linux: says why and returns the usage status without calling a handler.
 */
#include "tools/cli/debug_channel.h"

#include <cstdio>

#include "tools/cli/cli_error.h"

int ListenToDebugChannel(bool, ListenStop&, const ListenHandlers&) {
    std::fprintf(stderr,
                 "zururedu listen: on Linux the debugger channel is each process's standard error: "
                 "nothing to listen to\n");
    return kExitUsage;
}
