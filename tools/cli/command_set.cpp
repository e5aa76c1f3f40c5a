// zururedu set NAME VALUE / unset NAME: one trace setting (or the event log's
// directory), checked before it is written. A refused value changes nothing.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/event_log_directory.h"
#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/nearest_word.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/setting_descriptions.h"
#include "tools/cli/value_checks.h"
#include "tools/cli/wide_text.h"

namespace {
const char kEventLogAlias[] = "eventlog";

bool NamesEventLog(const std::string& name) {
    return QDStrICmpA(name.c_str(), kEventLogAlias) == 0 || QDStrICmpA(name.c_str(), "EventLogDirectory") == 0;
}

// "<name> not changed: the value is not UTF-8 text": a word that is not
// text of the command line's encoding.
CliError NotText(const char* name) {
    return Failure(std::string(name) + " not changed: the value is not " + NarrowEncodingName() + " text");
}

// What may keep this user's processes from writing vesk.log in `directory`:
// a relative path, a directory where no file can be made, or a missing one
// that cannot be made (the library makes it, and the levels above it).
std::string EventLogDirectoryWarning(const std::u16string& directory) {
    std::filesystem::path path(directory);
    if (!path.is_absolute()) return "the directory is relative: each process takes it from its own working directory";
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        if (CanWriteIn(path)) return "";
        return "no file can be created in " + Narrow(directory) +
               " by this user; a process needs that right to record its failures there";
    }
    std::filesystem::path existing = path.parent_path();
    while (!existing.empty() && existing != existing.parent_path() && !std::filesystem::exists(existing, error)) {
        existing = existing.parent_path();
    }
    if (std::filesystem::is_directory(existing, error) && CanWriteIn(existing)) return "";
    return "the directory " + Narrow(directory) +
           " does not exist and this user cannot create it; a process needs that right to record its failures there";
}

// EventLogDirectory: a directory the library reads whole, as wide text; it
// creates it at its first event. Stored with the platform's separators and
// without a final one (the library puts one before the file's name).
int SetEventLogDirectory(const Word& value) {
    if (!value.given) throw NotText("EventLogDirectory");
    std::u16string directory = WithPlatformSeparators(*value.given);
    while (directory.size() > 1 && directory.back() == QD_PATH_SEPARATOR_W) directory.pop_back();
    if (directory.empty()) throw Failure("EventLogDirectory not changed: the directory is empty");
    const uint32_t longest = MaxConfiguredEventLogDirectory(kEventLogDirectorySize);
    if (directory.size() > longest) {
        throw Failure("EventLogDirectory not changed: the library reads at most " + std::to_string(longest) +
                      " characters of it");
    }
    const std::string warning = EventLogDirectoryWarning(directory);
    if (!warning.empty()) std::fprintf(stderr, "zururedu set: warning: %s\n", warning.c_str());
    QDStatus status = QDRegistrySetValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue, QD_REG_STRING,
                                         directory.c_str(), static_cast<uint32_t>(directory.size() * sizeof(char16_t)));
    if (status != QD_OK) throw Failure("cannot write EventLogDirectory: " + DescribeWriteFailure(status));
    std::printf("EventLogDirectory = \"%s\"\n", Narrow(directory).c_str());
    return 0;
}

int UnsetEventLogDirectory() {
    QDStatus status = QDRegistryDeleteValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue);
    if (status != QD_OK) throw Failure("cannot write EventLogDirectory: " + DescribeWriteFailure(status));
    std::printf("EventLogDirectory removed: the next event derives it from the installation data\n");
    return 0;
}

const TraceSetting& SettingNamed(const std::string& name) {
    const TraceSetting* setting = FindTraceSetting(name);
    if (!setting) {
        std::vector<std::string> aliases;
        std::string listed;
        for (const TraceSetting& known : kTraceSettings) aliases.push_back(known.alias);
        aliases.push_back(kEventLogAlias);
        for (const std::string& alias : aliases) listed += (listed.empty() ? "" : ", ") + alias;
        throw UsageError("unknown setting \"" + name + "\": " + listed + " or their registry names" +
                         DidYouMean(name, aliases));
    }
    return *setting;
}

void CheckWritten(QDStatus status, const TraceSetting& setting) {
    if (status != QD_OK) {
        throw Failure(std::string("cannot write ") + setting.definition.name + ": " + DescribeWriteFailure(status));
    }
}
}  // namespace

int RunSet(const Args& args) {
    Arguments arguments(args, {}, {"--keep"});
    const Args& operands = arguments.operands();
    if (operands.size() > 2) {
        // A shell split a value of several words ("NET DB") into as many operands.
        std::string value;
        for (size_t i = 1; i < operands.size(); ++i) value += (i > 1 ? " " : "") + operands[i];
        throw UsageError("set takes one value: quote a value of several words, as in zururedu set " + operands[0] +
                         " " + ShellWord(value));
    }
    if (operands.size() != 2) throw UsageError("set takes a setting and a value");
    const bool keep = arguments.flag("--keep");
    if (NamesEventLog(operands[0])) {
        if (keep) throw UsageError("--keep is for the six trace settings");
        return SetEventLogDirectory(operands[1]);
    }
    const TraceSetting& setting = SettingNamed(operands[0]);

    const char* name = setting.definition.name;
    if (!operands[1].given) throw NotText(name);
    ValueCheck check = setting.check(operands[1]);
    if (!check.accepted) throw Failure(std::string(name) + " not changed: " + check.message);
    if (!SettingTextFits(check.stored)) {
        throw Failure(std::string(name) + " not changed: the library reads at most " +
                      std::to_string(kMaxSettingCharacters) + " characters of a value, and at most " +
                      std::to_string(kSettingTextSize - 1) + " bytes of its narrow form");
    }
    // --keep: a value the library reads as it is stays; only one it counts as
    // missing (absent or unreadable) is written.
    if (keep) {
        SettingText present = ReadSettingText(setting.definition);
        if (present.read()) {
            std::printf("%s kept: \"%s\"\n", setting.definition.name, present.text.c_str());
            return 0;
        }
    }
    if (!check.message.empty()) std::fprintf(stderr, "zururedu set: warning: %s\n", check.message.c_str());
    if (!ToNarrow(check.stored)) {
        std::fprintf(stderr, "zururedu set: warning: processes read %s as %s text, which lacks some of its "
                             "characters: they take it as missing\n", name, NarrowEncodingName());
    }
    CheckWritten(WriteSettingText(setting.definition, check.stored), setting);
    std::printf("%s = \"%s\"\n", name, Narrow(check.stored).c_str());
    return 0;
}

int RunUnset(const Args& args) {
    Arguments arguments(args, {});
    const Args& operands = arguments.operands();
    if (operands.size() != 1) throw UsageError("unset takes one setting");
    if (NamesEventLog(operands[0])) return UnsetEventLogDirectory();
    const TraceSetting& setting = SettingNamed(operands[0]);
    CheckWritten(DeleteSetting(setting.definition), setting);
    const TraceSettingDefinition& removed = setting.definition;
    if (removed.defaultText) {
        std::printf("%s removed: the next process writes back \"%s\"\n", removed.name, removed.defaultText);
    } else {
        std::printf("%s removed: the next process derives it from the installation data\n", removed.name);
    }
    return 0;
}
