// What zururedu tail needs of the platform: standard output that passes a
// trace file's bytes through unchanged (its CR LF on Windows stays CR LF),
// and the user's interrupt heard instead of ending the process.
#ifndef ZURUREDU_CLI_TAIL_PLATFORM_H
#define ZURUREDU_CLI_TAIL_PLATFORM_H

void MakeStandardOutputBinary();
// `handler` runs on Ctrl-C (SIGINT) and, on Windows, on Ctrl-Break.
void CatchInterrupts(void (*handler)(int));

#endif  // ZURUREDU_CLI_TAIL_PLATFORM_H
