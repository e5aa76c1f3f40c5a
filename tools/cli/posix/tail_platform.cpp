#include "tools/cli/tail_platform.h"

#include <csignal>

// Linux streams have no text mode: bytes pass unchanged already.
void MakeStandardOutputBinary() {}

void CatchInterrupts(void (*handler)(int)) { std::signal(SIGINT, handler); }
