// The module filter's rule written again plainly, as the oracle of its tests
// and fuzz target: split the list at blanks, commas, tabs and line feeds;
// the first entry admits every module when it starts with '*' or is "all";
// otherwise an entry must equal the module. ASCII letters compare without
// case; a null module is "". Header only: the fuzz targets link no test support.
#ifndef ZURUREDU_TEST_MODULE_LIST_ORACLE_H
#define ZURUREDU_TEST_MODULE_LIST_ORACLE_H

#include <string>
#include <vector>

inline bool OracleModuleListAdmits(const std::string& list, const char* module) {
    const auto lower = [](std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    };
    std::vector<std::string> entries(1);
    for (char c : list) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
            if (!entries.back().empty()) entries.emplace_back();
        } else {
            entries.back() += c;
        }
    }
    if (entries.back().empty()) entries.pop_back();
    if (entries.empty()) return false;
    if (entries.front()[0] == '*' || lower(entries.front()) == "all") return true;
    const std::string name = lower(module ? module : "");
    for (const std::string& entry : entries) {
        if (lower(entry) == name) return true;
    }
    return false;
}

#endif  // ZURUREDU_TEST_MODULE_LIST_ORACLE_H
