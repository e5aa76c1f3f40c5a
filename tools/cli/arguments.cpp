/*
 * Sorts a command's words into operands, flags and options with values in one pass of the
 * constructor, which throws UsageError for an unknown option or a missing value. The lookups then
 * search what that pass stored. "--help" is an unknown option to the constructor unless the caller
 * lists it, so AsksForHelp has to be called on the words first.
 */
#include "tools/cli/arguments.h"

#include <algorithm>

#include "tools/cli/cli_error.h"
#include "tools/cli/nearest_word.h"

Arguments::Arguments(const Args& args,
                     std::initializer_list<const char*> valueOptions,
                     std::initializer_list<const char*> flags) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const Word& arg = args[i];
        // "-5" is a number, not an option.
        bool number = arg.size() >= 2 && arg[1] >= '0' && arg[1] <= '9';
        // An empty word and a lone "-" are too short to be options and become operands.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || number) {
            operands_.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped; a later one is an operand.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        auto named = [&](const char* name) { return arg == name; };
        if (std::any_of(flags.begin(), flags.end(), named)) {
            flags_.push_back(arg);
            continue;
        }
        bool known = std::any_of(valueOptions.begin(), valueOptions.end(), named);
        if (!known) {
            std::vector<std::string> options(valueOptions.begin(), valueOptions.end());
            options.insert(options.end(), flags.begin(), flags.end());
            options.push_back("--help");
            throw UsageError("unknown option " + arg + DidYouMean(arg, options));
        }
        if (i + 1 == args.size()) throw UsageError("option " + arg + " needs a value");
        // Takes the next word whatever it looks like, even one that starts with '-', and steps
        // over it.
        options_.emplace_back(arg, args[++i]);
    }
}

std::optional<std::string> Arguments::option(const std::string& name) const {
    std::optional<std::string> value;
    for (const auto& option : options_) {
        if (option.first == name) value = option.second;  // the last one counts
    }
    return value;
}

bool Arguments::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

bool AsksForHelp(const Args& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

std::optional<unsigned long> ParseCount(const std::string& text, unsigned long max) {
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The bound is checked after each digit, so a long text stops early: with a max of 50,
        // "512" fails at 51.
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > max) return std::nullopt;  // leading zeros never get here
    }
    return static_cast<unsigned long>(value);
}
