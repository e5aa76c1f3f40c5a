// Checks of a value before `set` stores it: a refusal, or a warning.
#ifndef ZURUREDU_CLI_VALUE_CHECKS_H
#define ZURUREDU_CLI_VALUE_CHECKS_H

#include <filesystem>
#include <string>

#include "tools/cli/command_line.h"

struct ValueCheck {
    bool accepted = true;
    std::u16string stored;  // the text to store when accepted
    std::string message;    // why it is refused, or a warning when accepted
};

// Each takes a word whose text as given is known.
ValueCheck CheckYesNo(const Word& value);
ValueCheck CheckLevel(const Word& value);
ValueCheck CheckModules(const Word& value);
ValueCheck CheckDirectory(const Word& value);
ValueCheck CheckBufferLength(const Word& value);

// `path` with each separator the platform takes ('/' and '\\' on Windows)
// as the platform's own.
std::u16string WithPlatformSeparators(std::u16string path);

// Whether this user can make a file in `directory`: a probe file, removed at once.
bool CanWriteIn(const std::filesystem::path& directory);

// A level given on the command line: a level name (any case) or 0..99.
bool ParseLevelArgument(const std::string& text, unsigned* level);

#endif  // ZURUREDU_CLI_VALUE_CHECKS_H
