// zururedu set NAME VALUE / unset NAME: one trace setting (or the event log's
// directory), checked before it is written. A refused value changes nothing.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "settings/event_log_directory.h"
#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/setting_descriptions.h"
#include "tools/cli/value_checks.h"
#include "tools/cli/wide_text.h"

namespace {
bool NamesEventLog(const std::string& name) {
    return QDStrICmpA(name.c_str(), "eventlog") == 0 || QDStrICmpA(name.c_str(), "EventLogDirectory") == 0;
}

// EventLogDirectory: a directory the library reads whole; it creates it at
// its first event.
int SetEventLogDirectory(const std::string& text) {
    if (text.empty()) throw Failure("EventLogDirectory not changed: the directory is empty");
    std::optional<std::u16string> wide = ToWide(text);
    if (!wide) {
        throw Failure(std::string("EventLogDirectory not changed: the value is not ") + NarrowEncodingName() +
                      " text");
    }
    const uint32_t longest = MaxConfiguredEventLogDirectory(kEventLogDirectorySize);
    if (wide->size() > longest) {
        throw Failure("EventLogDirectory not changed: the library reads at most " + std::to_string(longest) +
                      " characters of it");
    }
    if (!std::filesystem::path(text).is_absolute()) {
        std::fprintf(stderr, "zururedu set: warning: the directory is relative: each process takes it from its "
                             "own working directory\n");
    }
    QDStatus status = QDRegistrySetValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue, QD_REG_STRING,
                                         wide->c_str(), static_cast<uint32_t>(wide->size() * sizeof(char16_t)));
    if (status != QD_OK) throw Failure("cannot write EventLogDirectory: " + DescribeStatus(status));
    std::printf("EventLogDirectory = \"%s\"\n", text.c_str());
    return 0;
}

int UnsetEventLogDirectory() {
    QDStatus status = QDRegistryDeleteValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue);
    if (status != QD_OK) throw Failure("cannot write EventLogDirectory: " + DescribeStatus(status));
    std::printf("EventLogDirectory removed: the next event derives it from the installation data\n");
    return 0;
}

const TraceSetting& SettingNamed(const std::string& name) {
    const TraceSetting* setting = FindTraceSetting(name);
    if (!setting) {
        throw UsageError("unknown setting \"" + name +
                         "\": debugger, level, modules, append, directory, buflen, eventlog or their registry names");
    }
    return *setting;
}

void CheckWritten(QDStatus status, const TraceSetting& setting) {
    if (status != QD_OK) {
        throw Failure(std::string("cannot write ") + setting.definition.name + ": " + DescribeStatus(status));
    }
}
}  // namespace

int RunSet(const Args& args) {
    Arguments arguments(args, {}, {"--keep"});
    const Args& operands = arguments.operands();
    if (operands.size() != 2) throw UsageError("set takes a setting and a value");
    const bool keep = arguments.flag("--keep");
    if (NamesEventLog(operands[0])) {
        if (keep) throw UsageError("--keep is for the six trace settings");
        return SetEventLogDirectory(operands[1]);
    }
    const TraceSetting& setting = SettingNamed(operands[0]);

    ValueCheck check = setting.check(operands[1]);
    if (!check.accepted) throw Failure(std::string(setting.definition.name) + " not changed: " + check.message);
    if (!ToWide(check.stored)) {
        throw Failure(std::string(setting.definition.name) + " not changed: the value is not " + NarrowEncodingName() +
                      " text");
    }
    if (!SettingTextFits(check.stored)) {
        throw Failure(std::string(setting.definition.name) +
                      " not changed: the library reads at most " + std::to_string(kMaxSettingCharacters) +
                      " characters of a value, and at most " + std::to_string(kSettingTextSize - 1) +
                      " bytes of its narrow form");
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
    CheckWritten(WriteSettingText(setting.definition, check.stored), setting);
    std::printf("%s = \"%s\"\n", setting.definition.name, check.stored.c_str());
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
