// The arguments of one command: options (some taking a value) and operands.
#ifndef ZURUREDU_CLI_ARGUMENTS_H
#define ZURUREDU_CLI_ARGUMENTS_H

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command_line.h"

class Arguments {
public:
    // `valueOptions` take the next argument as their value ("--level 3"); an
    // argument of a dash and a digit ("-1") is an operand.
    // `flags` take no value ("--time").
    // Throws a usage error for an unknown option or a missing value. "--"
    // ends the options: everything after it is an operand.
    Arguments(const Args& args, std::initializer_list<const char*> valueOptions,
              std::initializer_list<const char*> flags = {});

    std::optional<std::string> option(const std::string& name) const;
    bool flag(const std::string& name) const;
    const Args& operands() const { return operands_; }

private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> flags_;
    Args operands_;
};

// True when the arguments ask for help (--help or -h before any "--").
bool AsksForHelp(const Args& args);

// A decimal number without sign within [0, max]; nullopt otherwise.
std::optional<unsigned long> ParseCount(const std::string& text, unsigned long max);

#endif  // ZURUREDU_CLI_ARGUMENTS_H
