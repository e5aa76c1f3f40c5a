// Checks of a value before `set` stores it: a refusal, or a warning.
#ifndef ZURUREDU_CLI_VALUE_CHECKS_H
#define ZURUREDU_CLI_VALUE_CHECKS_H

#include <filesystem>
#include <string>

struct ValueCheck {
    bool accepted = true;
    std::string stored;   // the text to store when accepted
    std::string message;  // why it is refused, or a warning when accepted
};

ValueCheck CheckYesNo(const std::string& text);
ValueCheck CheckLevel(const std::string& text);
ValueCheck CheckModules(const std::string& text);
ValueCheck CheckDirectory(const std::string& text);
ValueCheck CheckBufferLength(const std::string& text);

// Whether this user can make a file in `directory`: a probe file, removed at once.
bool CanWriteIn(const std::filesystem::path& directory);

// A level given on the command line: a level name (any case) or 0..99.
bool ParseLevelArgument(const std::string& text, unsigned* level);

#endif  // ZURUREDU_CLI_VALUE_CHECKS_H
