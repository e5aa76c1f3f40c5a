#include "tools/cli/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "tools/cli/wide_text.h"

// The C library's `argv` is the command line in the ANSI code page, with
// each character it lacks already replaced: the words are split again from
// the wide command line, by the same rules.
Args CommandLineWords(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    Args words;
    for (int i = 1; wide && i < count; ++i) {
        const std::u16string given(reinterpret_cast<const char16_t*>(wide[i]));
        words.push_back({{Narrow(given)}, given});
    }
    LocalFree(wide);
    return words;
}
