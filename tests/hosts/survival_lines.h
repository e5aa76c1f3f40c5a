// The lines survival_hold_host traces, known to the tests beforehand: line
// `index` is "line NNNNNN " and a filler whose letter and length follow
// from the index, so that consecutive lines differ in length.
#ifndef ZURUREDU_SURVIVAL_LINES_H
#define ZURUREDU_SURVIVAL_LINES_H

#include <cstdio>
#include <string>

constexpr char kSurvivalModule[] = "SURVIVAL";

inline std::string SurvivalLine(long index) {
    char head[32];
    std::snprintf(head, sizeof head, "line %06ld ", index);
    return head + std::string(static_cast<size_t>(index * 37 % 91), static_cast<char>('a' + index % 26));
}

#endif  // ZURUREDU_SURVIVAL_LINES_H
