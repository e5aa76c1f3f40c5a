/*
 * Builds Windows command lines by converting narrow text to UTF-16 and quoting one argument at a
 * time.
 */
#include "win32/command_line.h"

#include <windows.h>

std::wstring Widen(const std::string& text, unsigned codePage) {
    // The API treats a zero length as an error, so empty text returns early.
    if (text.empty()) return {};
    int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::wstring WidenAnsi(const std::string& text) { return Widen(text, CP_ACP); }

// Backslashes double only before a quote or the closing quote.
void AppendQuotedArgument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    // An empty argument still gets quotes, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for itself, one to escape the quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}
