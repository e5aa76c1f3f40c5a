#include "tools/cli/wide_text.h"

#include <vector>

#include "platform/qd_platform.h"

std::optional<std::u16string> ToWide(const std::string& text) {
    // A narrow character never gives more than one UTF-16 unit.
    std::vector<char16_t> buffer(text.size() + 1);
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

std::u16string Wide(const std::string& text) { return ToWide(text).value_or(u""); }

std::string Narrow(const std::u16string& text) { return ToNarrow(text).value_or(""); }
