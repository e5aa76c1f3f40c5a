/*
 * Puts standard output into binary mode and routes Ctrl+C and Ctrl+Break to one handler.
 */
#include "tools/cli/tail_platform.h"

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdio>

void MakeStandardOutputBinary() {
    // Text already buffered goes out under the old mode.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void CatchInterrupts(void (*handler)(int)) {
    std::signal(SIGINT, handler);
    std::signal(SIGBREAK, handler);
}
