// The tool's commands: name, one-line summary, help text and the function
// that runs it with the arguments after the command's name.
#ifndef ZURUREDU_CLI_COMMANDS_H
#define ZURUREDU_CLI_COMMANDS_H

#include <cstddef>

#include "tools/cli/command_line.h"

struct Command {
    const char* name;
    const char* summary;
    const char* help;  // usage line first, then what it does
    int (*run)(const Args& args);
    // Writes the settings store (set, unset; trace and dump through the
    // library's write-back of missing values): refused, not run, when the
    // store's location cannot be used.
    bool writesSettings = false;
};

int RunConfig(const Args& args);
int RunSet(const Args& args);
int RunUnset(const Args& args);
int RunTrace(const Args& args);
int RunDump(const Args& args);
int RunFiles(const Args& args);
int RunRecover(const Args& args);
int RunPrune(const Args& args);
int RunTail(const Args& args);
int RunLog(const Args& args);
int RunListen(const Args& args);

extern const Command kCommands[];
extern const size_t kCommandCount;

#endif  // ZURUREDU_CLI_COMMANDS_H
