// The known word nearest to a mistyped one, for "did you mean" hints.
#ifndef ZURUREDU_CLI_NEAREST_WORD_H
#define ZURUREDU_CLI_NEAREST_WORD_H

#include <optional>
#include <string>
#include <vector>

// The candidate fewest edits away from `word` (a character inserted,
// removed, replaced, or two neighbours swapped), when it is near enough to
// be a slip: at most two edits, and at most a third of its length. The
// first of equally near ones.
std::optional<std::string> NearestWord(const std::string& word, const std::vector<std::string>& candidates);

// "; did you mean --version?" for the nearest candidate, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

#endif  // ZURUREDU_CLI_NEAREST_WORD_H
