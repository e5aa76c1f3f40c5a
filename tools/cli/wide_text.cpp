/*
 * Converts between narrow and UTF-16 text through the platform layer, sizing each buffer for the
 * longest possible result.
 */
#include "tools/cli/wide_text.h"

#include <vector>

#include "platform/qd_platform.h"

std::optional<std::u16string> ToWide(const std::string& text) {
    // A narrow character never gives more than one UTF-16 unit.
    std::vector<char16_t> buffer(text.size() + 1);
    // The size is passed in bytes: "abc" needs 4 units with its terminator, so 8.
    if (!QDAnsiToUnicode(buffer.data(), text.c_str(), static_cast<uint32_t>(buffer.size() * 2)))
        return std::nullopt;
    return std::u16string(buffer.data());
}

std::optional<std::string> ToNarrow(const std::u16string& text) {
    // Three bytes per unit cover UTF-8 and every ANSI code page.
    std::vector<char> buffer(text.size() * 3 + 1);
    if (!QDUnicodeToAnsi(buffer.data(), text.c_str(), static_cast<uint32_t>(buffer.size())))
        return std::nullopt;
    return std::string(buffer.data());
}

// A failed conversion gives an empty string, with no sign of the failure.
std::u16string Wide(const std::string& text) { return ToWide(text).value_or(u""); }

std::string Narrow(const std::u16string& text) {
    // Converts piece by piece only when the whole text fails, so one bad character does not lose
    // the rest.
    if (std::optional<std::string> whole = ToNarrow(text)) return *whole;
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        // A surrogate pair such as D83D DE00 is one character and must be converted together;
        // split, it would show as two question marks.
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] < 0xDC00 && text[at + 1] >= 0xDC00 &&
                          text[at + 1] < 0xE000;
        const size_t units = pair ? 2 : 1;
        shown += ToNarrow(text.substr(at, units)).value_or("?");
        at += units;
    }
    return shown;
}
