// Narrow (command-line) text to and from the layer's UTF-16 text.
#ifndef ZURUREDU_CLI_WIDE_TEXT_H
#define ZURUREDU_CLI_WIDE_TEXT_H

#include <optional>
#include <string>

// Null when the text does not convert.
std::optional<std::u16string> ToWide(const std::string& text);
std::optional<std::string> ToNarrow(const std::u16string& text);
// For texts that are known to convert (names of this tool, paths read back).
std::u16string Wide(const std::string& text);
// For texts that are shown: each character the narrow encoding lacks is a '?'.
std::string Narrow(const std::u16string& text);

#endif  // ZURUREDU_CLI_WIDE_TEXT_H
