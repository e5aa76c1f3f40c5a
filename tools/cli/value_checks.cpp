#include "tools/cli/value_checks.h"

#include <filesystem>
#include <fstream>

#include "platform/qd_platform.h"
#include "settings/setting_text.h"
#include "settings/trace_settings.h"
#include "tools/cli/arguments.h"
#include "tools/cli/setting_descriptions.h"

namespace {

ValueCheck Accept(const std::string& stored, const std::string& warning = "") {
    return {true, stored, warning};
}
ValueCheck Refuse(const std::string& why) { return {false, "", why}; }

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

bool CanWriteIn(const std::filesystem::path& directory) {
    std::filesystem::path probe = directory / (".zururedu-probe-" + std::to_string(QDProcessGetID()));
    bool made = static_cast<bool>(std::ofstream(probe));
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return made;
}

ValueCheck CheckYesNo(const std::string& text) {
    std::string word = Lower(text);
    if (word == "yes" || word == "no") return Accept(word);
    return Refuse("\"" + text + "\" is neither yes nor no");
}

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

ValueCheck CheckLevel(const std::string& text) {
    unsigned level = 0;
    if (!ParseLevelArgument(text, &level)) {
        return Refuse("\"" + text +
                      "\" is not a level: verbose, info, inout, warning, error, fatal, none or 0 to 99");
    }
    return Accept(LevelNameOf(level) ? Lower(text) : std::to_string(level));
}

ValueCheck CheckModules(const std::string& text) {
    if (ModuleListEntries(text).empty()) {
        return Accept(text, "an empty module list admits no module: nothing will be traced");
    }
    return Accept(text);
}

ValueCheck CheckDirectory(const std::string& text) {
    if (text.empty()) return Refuse("the directory is empty");
    bool separated = text.back() == QD_PATH_SEPARATOR;
    if (text.size() + (separated ? 0 : 1) > kMaxTraceDirectoryLength) {
        return Refuse("the directory is longer than " + std::to_string(kMaxTraceDirectoryLength) +
                      " bytes with its final separator");
    }
    std::error_code error;
    std::filesystem::path path(text);
    if (!path.is_absolute()) {
        return Accept(text, "the directory is relative: each process takes it from its own working directory");
    }
    if (!std::filesystem::is_directory(path, error)) {
        return Accept(text, "the directory " + text +
                                " does not exist; the library does not create it, so tracing stays off until it does");
    }
    if (!CanWriteIn(path)) {
        return Accept(text, "no file can be created in " + text + " by this user; a process needs that right to trace");
    }
    return Accept(text);
}

ValueCheck CheckBufferLength(const std::string& text) {
    std::optional<unsigned long> number = ParseCount(text, 4294967295ul);
    if (!number) return Refuse("\"" + text + "\" is not a number of bytes from 0 to 4294967295");
    return Accept(std::to_string(*number));
}
