// zururedu: configure tracing, check it end to end, and find its output.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/nearest_word.h"
#include "tools/cli/platform_notes.h"

namespace {
const char kHelp[] = "--help";
const char kVersion[] = "--version";
const char* const kTopLevelOptions[] = {kHelp, kVersion};

// Goes to stdout when asked for and to stderr after a usage error. Names are padded to eight
// columns; a longer one would push its summary out of line.
void PrintOverview(std::FILE* to) {
    std::fprintf(to, "usage: zururedu COMMAND [ARGUMENTS]   (zururedu COMMAND --help for more)\n\n");
    for (size_t i = 0; i < kCommandCount; ++i) {
        std::fprintf(to, "  %-8s %s\n", kCommands[i].name, kCommands[i].summary);
    }
}

// Matches the whole name, case included; nullptr lets main answer with a hint.
const Command* FindCommand(const char* name) {
    for (size_t i = 0; i < kCommandCount; ++i) {
        if (std::strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
    }
    return nullptr;
}

// The first line of a command's help: its usage.
std::string UsageLine(const Command& command) {
    std::string help = command.help;
    // Help without a line feed makes find return npos, and substr then gives the whole text.
    return help.substr(0, help.find('\n'));
}
}  // namespace

// Settles the top-level options and unknown words first, then runs the command inside the try,
// where each failure becomes a message and an exit status.
int main(int argc, char** argv) {
    const Args words = CommandLineWords(argc, argv);
    if (words.empty()) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::string& name = words[0];
    if (name == kHelp || name == "-h" || name == "help") {
        PrintOverview(stdout);
        return 0;
    }
    if (name == kVersion) {
        std::printf("zururedu %s\n", ZURUREDU_VERSION);
        return 0;
    }
    const Command* command = FindCommand(name.c_str());
    if (!command) {
        // Options and commands are both candidates for the hint: "--versoin" is one swap away from
        // "--version".
        std::vector<std::string> known(kTopLevelOptions, kTopLevelOptions + std::size(kTopLevelOptions));
        for (size_t i = 0; i < kCommandCount; ++i) known.push_back(kCommands[i].name);
        // rfind from position 0 can match only at the start, so this asks whether the word begins
        // with a dash.
        std::fprintf(stderr, "zururedu: unknown %s \"%s\"%s\n", name.rfind('-', 0) == 0 ? "option" : "command",
                     name.c_str(), DidYouMean(name, known).c_str());
        PrintOverview(stderr);
        return kExitUsage;
    }
    try {
        const Args args(words.begin() + 1, words.end());
        // Help is answered before the store is looked at, so an unusable store directory does not
        // get in its way.
        if (AsksForHelp(args)) {
            std::fputs(command->help, stdout);
            return 0;
        }
        const StoreLocationNote store = FindStoreLocationNote();
        // The refusal stops only commands that write settings; the others go on after the warning.
        if (!store.refusal.empty() && command->writesSettings) throw Failure(store.refusal);
        if (!store.warning.empty()) std::fprintf(stderr, "zururedu: warning: %s\n", store.warning.c_str());
        return command->run(args);
    } catch (const CliError& error) {
        std::fprintf(stderr, "zururedu %s: %s\n", command->name, error.what());
        // Only a usage error is followed by the usage line; for other failures it would hide the
        // message's point.
        if (error.exitStatus() == kExitUsage) std::fprintf(stderr, "%s\n", UsageLine(*command).c_str());
        return error.exitStatus();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zururedu %s: %s\n", command->name, error.what());
    } catch (...) {
        std::fprintf(stderr, "zururedu %s: unexpected failure\n", command->name);
    }
    // Reached from the two handlers above, whose exceptions carry no exit status of their own.
    return kExitFailure;
}
