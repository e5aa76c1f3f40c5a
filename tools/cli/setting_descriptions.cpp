/*
 * Puts the trace settings into words for the tool and finds them by name. A table pairs each
 * library setting with an alias, a function that explains a text, and the check that decides
 * whether a text may be stored. Callers pick a row by typed name or by the library's definition,
 * then call through its pointers. The explanations rest on the library's own parsers, so they tell
 * what a text leads to, not just what was typed.
 */
#include "tools/cli/setting_descriptions.h"

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "platform/qd_platform.h"
#include "settings/setting_text.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/trace_directory_report.h"
#include "tools/cli/value_checks.h"

namespace {
std::string DebuggerMeaning(const char* text) {
    if (DebuggerChosen(text)) {
        return std::string("lines go to the debugger channel (") + DebuggerChannelName() + "), no file";
    }
    return "lines go to a trace file in the trace directory";
}

std::string LevelMeaning(const char* text) {
    unsigned level = ParseTraceLevel(text);
    const char* name = LevelNameOf(level);
    // LevelNameOf matches exact levels, so a number without a name of its own is shown bare.
    std::string shown = name ? std::string(name) + " (" + std::to_string(level) + ")"
                             : std::to_string(level);
    // Level 0 needs its own wording, because the general sentence below would promise lines of
    // "levels 0 to 0".
    if (level == 0) return shown + ": nothing is traced";
    return shown + ": lines of levels 0 to " + std::to_string(level) + " are traced";
}

std::string ModulesMeaning(const char* text) {
    std::vector<std::string> entries = ModuleListEntries(text);
    if (entries.empty()) return "no module: nothing is traced";
    if (ModuleListAdmitsAll(text)) return "every module (first entry \"" + entries[0] + "\")";
    std::string shown;
    for (const std::string& entry : entries) shown += (shown.empty() ? "" : ", ") + entry;
    return "the modules " + shown + " (any case)";
}

std::string AppendMeaning(const char* text) {
    if (!AppendChosen(text)) return "a trace file of the same name is emptied first";
    return "a trace file of the same name is continued";
}

std::string DirectoryMeaning(const char*) {
    TraceDirectoryReport directory = DescribeTraceDirectory();
    return directory.path.empty() ? "none: " + directory.source
                                  : directory.path + " (" + directory.source + ")";
}

std::string BufferLengthMeaning(const char* text) {
    // Passing the largest possible length makes the result the ceiling itself, not the size of one
    // particular dump.
    return "a dump shows at most " + std::to_string(DumpBytesShown(UINT32_MAX, ParseBufferLength(text))) + " bytes";
}
}  // namespace

const TraceSetting kTraceSettings[6] = {
    {kDebuggerSetting, "debugger", DebuggerMeaning, CheckYesNo},
    {kLevelSetting, "level", LevelMeaning, CheckLevel},
    {kModulesSetting, "modules", ModulesMeaning, CheckModules},
    {kAppendSetting, "append", AppendMeaning, CheckYesNo},
    {kDirectorySetting, "directory", DirectoryMeaning, CheckDirectory},
    {kBufferLengthSetting, "buflen", BufferLengthMeaning, CheckBufferLength},
};
// Compares counts alone: a setting added to the library without a row here stops the build, but a
// repeated row would not.
static_assert(std::size(kTraceSettings) == std::size(kTraceSettingsInReadOrder), "one description a setting");

const TraceSetting* FindTraceSetting(const std::string& name) {
    for (const TraceSetting& setting : kTraceSettings) {
        if (QDStrICmpA(name.c_str(), setting.definition.name) == 0 || QDStrICmpA(name.c_str(), setting.alias) == 0)
            return &setting;
    }
    return nullptr;
}

const TraceSetting& DescriptionOf(const TraceSettingDefinition& definition) {
    for (const TraceSetting& setting : kTraceSettings) {
        // Compares addresses, not names. This works because each row holds a reference to the
        // library's object; a copy of a definition would match no row and end in the throw below.
        if (&setting.definition == &definition) return setting;
    }
    throw std::logic_error(std::string("no description of ") + definition.name);
}

const char* LevelNameOf(unsigned level) {
    for (const TraceLevelName* entry = traceLevelNames; entry->name; ++entry) {
        if (entry->level == level) return entry->name;
    }
    return nullptr;
}

std::vector<std::string> ModuleListEntries(const std::string& list) {
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && IsModuleListSeparator(list[at])) ++at;
        size_t end = at;
        while (end < list.size() && !IsModuleListSeparator(list[end])) ++end;
        // Separators at the end of the list leave `end` equal to `at`, so no empty entry is added.
        // A list of nothing but separators gives an empty vector, which ModulesMeaning and
        // CheckModules take as admitting no module.
        if (end > at) entries.push_back(list.substr(at, end - at));
        at = end;
    }
    return entries;
}
