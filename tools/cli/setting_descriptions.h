// The six trace settings in the tool's words: short alias, what a text means
// in force, and whether `set` may store it.
#ifndef ZURUREDU_CLI_SETTING_DESCRIPTIONS_H
#define ZURUREDU_CLI_SETTING_DESCRIPTIONS_H

#include <string>
#include <vector>

#include "settings/trace_settings.h"

struct ValueCheck;
struct Word;

struct TraceSetting {
    const TraceSettingDefinition& definition;  // the library's name and default
    const char* alias;             // short name for set / unset
    // What `text` (the value read, or the default) means in force; the
    // directory's meaning is the resolved trace directory whatever the text.
    std::string (*meaning)(const char* text);
    // Whether `text` may be stored; see value_checks.h.
    ValueCheck (*check)(const Word& value);
};

// One description for each of the library's settings.
extern const TraceSetting kTraceSettings[6];

// The setting named `name` (registry name or alias, any case), or null.
const TraceSetting* FindTraceSetting(const std::string& name);
// The description of one of the library's settings.
const TraceSetting& DescriptionOf(const TraceSettingDefinition& definition);

// Level name of exactly `level` ("verbose"), or null.
const char* LevelNameOf(unsigned level);
// The entries of a module list, split like the library splits it.
std::vector<std::string> ModuleListEntries(const std::string& list);

#endif  // ZURUREDU_CLI_SETTING_DESCRIPTIONS_H
