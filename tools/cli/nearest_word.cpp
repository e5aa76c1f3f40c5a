/*
 * Measures the edit distance from a mistyped word to each candidate, keeps the nearest one within
 * two limits and words it as a hint.
 */
#include "tools/cli/nearest_word.h"

#include <algorithm>

namespace {
// Edits between `a` and `b`, a swap of neighbours counting as one
// (the optimal string alignment distance).
size_t Edits(const std::string& a, const std::string& b) {
    // d[i][j] is the edits between the first i characters of `a` and the first j of `b`. Row and
    // column 0 compare with an empty word, so they count plain insertions or removals.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // "ab" to "ba" costs d[0][0] + 1 = 1 here, where two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}
}  // namespace

std::optional<std::string> NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
    std::optional<std::string> nearest;
    size_t fewest = 3;  // more than two edits is another word
    for (const std::string& candidate : candidates) {
        const size_t edits = Edits(word, candidate);
        // The strict comparison keeps the first of equals. A candidate of five characters allows
        // one edit (3 <= 5); two need at least six (6 <= 6).
        if (edits < fewest && edits * 3 <= candidate.size()) {
            fewest = edits;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::optional<std::string> nearest = NearestWord(word, candidates);
    return nearest ? "; did you mean " + *nearest + "?" : "";
}
