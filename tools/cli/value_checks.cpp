/*
 * Decides whether a value may be stored for a trace setting, and in which form. Each check returns
 * a refusal with its reason, or the text to store with an optional warning. Values that cannot be
 * understood are refused; those that are valid but would trace nothing, or not as expected, are
 * accepted with a warning. Level names, module lists and dump limits are judged with the library's
 * own tables and helpers.
 */
#include "tools/cli/value_checks.h"

#include <filesystem>
#include <fstream>

#include "platform/qd_platform.h"
#include "settings/setting_text.h"
#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/setting_descriptions.h"
#include "tools/cli/wide_text.h"

namespace {

ValueCheck Accept(const std::u16string& stored, const std::string& warning = "") {
    return {true, stored, warning};
}
ValueCheck Refuse(const std::string& why) { return {false, u"", why}; }

// Changes A to Z alone, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::u16string WithPlatformSeparators(std::u16string path) {
    for (char16_t& c : path) {
        if (QDIsPathSeparatorW(c)) c = QD_PATH_SEPARATOR_W;
    }
    return path;
}

bool CanWriteIn(const std::filesystem::path& directory) {
    // The process id keeps two running tools from using the same probe file.
    std::filesystem::path probe = directory / (".zururedu-probe-" + std::to_string(QDProcessGetID()));
    // The temporary stream closes at the end of this statement, before the removal; Windows would
    // not normally delete a file still open.
    bool made = static_cast<bool>(std::ofstream(probe));
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return made;
}

ValueCheck CheckYesNo(const Word& value) {
    std::string word = Lower(value);
    if (word == "yes" || word == "no") return Accept(Wide(word));
    return Refuse("\"" + value + "\" is neither yes nor no");
}

// Names are tried before numbers. When neither fits, `*level` keeps its old value and the result
// is false.
bool ParseLevelArgument(const std::string& text, unsigned* level) {
    for (const TraceLevelName* entry = traceLevelNames; entry->name; ++entry) {
        if (QDStrICmpA(text.c_str(), entry->name) == 0) {
            *level = entry->level;
            return true;
        }
    }
    std::optional<unsigned long> number = ParseCount(text, 99);
    if (number) *level = static_cast<unsigned>(*number);
    return number.has_value();
}

ValueCheck CheckLevel(const Word& value) {
    unsigned level = 0;
    if (!ParseLevelArgument(value, &level)) {
        return Refuse("\"" + value +
                      "\" is not a level: verbose, info, inout, warning, error, fatal, none or 0 to 99");
    }
    // A level that has a name keeps the word or number typed, in lower case, so "Verbose" is
    // stored as "verbose". One without a name is stored as plain digits.
    return Accept(Wide(LevelNameOf(level) ? Lower(value) : std::to_string(level)));
}

ValueCheck CheckModules(const Word& value) {
    const std::vector<std::string> entries = ModuleListEntries(value);
    if (entries.empty()) {
        return Accept(*value.given, "an empty module list admits no module: nothing will be traced");
    }
    // Only a first entry admits every module; a later one names a module.
    for (size_t i = 1; i < entries.size(); ++i) {
        // Each later entry is tested as if it were a list of its own, which shows whether it would
        // admit every module in first place.
        if (ModuleListAdmitsAll(entries[i].c_str())) {
            return Accept(*value.given, "\"" + entries[i] + "\" admits every module only as the first entry; here it "
                                        "is the name of one module");
        }
    }
    return Accept(*value.given);
}

// Stored as the library settles it: the platform's separator throughout
// (Windows takes '/' too) and one at the end, so nothing is written back.
ValueCheck CheckDirectory(const Word& value) {
    std::u16string directory = WithPlatformSeparators(*value.given);
    if (directory.empty()) return Refuse("the directory is empty");
    if (directory.back() != QD_PATH_SEPARATOR_W) directory += QD_PATH_SEPARATOR_W;
    const std::optional<std::string> narrow = ToNarrow(directory);
    // Measured with the separator added, so what is stored also passes the library's limit when
    // read. A text with no narrow form has no length to measure and skips this test.
    if (narrow && narrow->size() > kMaxTraceDirectoryLength) {
        return Refuse("the directory is longer than " + std::to_string(kMaxTraceDirectoryLength) +
                      " bytes with its final separator");
    }
    const std::string shown = Narrow(directory);
    std::error_code error;
    const std::filesystem::path path(directory);
    // Tested before the disk is touched: a relative path would be looked up from this tool's
    // working directory, which says nothing about other processes.
    if (!path.is_absolute()) {
        return Accept(directory, "the directory is relative: each process takes it from its own working directory");
    }
    if (!std::filesystem::is_directory(path, error)) {
        return Accept(directory, "the directory " + shown +
                                     " does not exist; the library does not create it, so tracing stays off until it does");
    }
    if (!CanWriteIn(path)) {
        return Accept(directory, "no file can be created in " + shown + " by this user; a process needs that right to trace");
    }
    return Accept(directory);
}

ValueCheck CheckBufferLength(const Word& value) {
    // The bound is the largest 32-bit value, which unsigned long holds even where it has 32 bits,
    // as on Windows.
    std::optional<unsigned long> number = ParseCount(value, 4294967295ul);
    if (!number) return Refuse("\"" + value + "\" is not a number of bytes from 0 to 4294967295");
    const std::string stored = std::to_string(*number);
    // A larger number is still stored, but the warning quotes the ceiling that applies, using the
    // same sentence that explains the setting elsewhere.
    if (*number > kMaxDumpBytes) {
        return Accept(Wide(stored), DescriptionOf(kBufferLengthSetting).meaning(stored.c_str()) + ", whatever the length");
    }
    return Accept(Wide(stored));
}
