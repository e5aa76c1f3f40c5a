// zururedu: configure tracing, check it end to end, and find its output.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/platform_notes.h"

namespace {
void PrintOverview(std::FILE* to) {
    std::fprintf(to, "usage: zururedu COMMAND [ARGUMENTS]   (zururedu COMMAND --help for more)\n\n");
    for (size_t i = 0; i < kCommandCount; ++i) {
        std::fprintf(to, "  %-8s %s\n", kCommands[i].name, kCommands[i].summary);
    }
}

const Command* FindCommand(const char* name) {
    for (size_t i = 0; i < kCommandCount; ++i) {
        if (std::strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
    }
    return nullptr;
}

// The first line of a command's help: its usage.
std::string UsageLine(const Command& command) {
    std::string help = command.help;
    return help.substr(0, help.find('\n'));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintOverview(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("zururedu %s\n", ZURUREDU_VERSION);
        return 0;
    }
    const Command* command = FindCommand(argv[1]);
    if (!command) {
        std::fprintf(stderr, "zururedu: unknown command \"%s\"\n", argv[1]);
        PrintOverview(stderr);
        return kExitUsage;
    }
    try {
        Args args(argv + 2, argv + argc);
        if (AsksForHelp(args)) {
            std::fputs(command->help, stdout);
            return 0;
        }
        const StoreLocationNote store = FindStoreLocationNote();
        if (!store.refusal.empty() && command->writesSettings) throw Failure(store.refusal);
        if (!store.warning.empty()) std::fprintf(stderr, "zururedu: warning: %s\n", store.warning.c_str());
        return command->run(args);
    } catch (const CliError& error) {
        std::fprintf(stderr, "zururedu %s: %s\n", command->name, error.what());
        if (error.exitStatus() == kExitUsage) std::fprintf(stderr, "%s\n", UsageLine(*command).c_str());
        return error.exitStatus();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zururedu %s: %s\n", command->name, error.what());
    } catch (...) {
        std::fprintf(stderr, "zururedu %s: unexpected failure\n", command->name);
    }
    return kExitFailure;
}
