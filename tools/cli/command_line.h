// The words of the tool's command line, each as narrow text (what the tool
// and the library work with) and as given (what a setting stores).
#ifndef ZURUREDU_CLI_COMMAND_LINE_H
#define ZURUREDU_CLI_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

struct Word : std::string {
    // The word in UTF-16 exactly as typed; nullopt when its bytes are not
    // text of the command line's encoding (Linux: not UTF-8).
    std::optional<std::u16string> given;
};
using Args = std::vector<Word>;

// The words after the program's name. Linux: `argv` as it is. Windows: the
// wide command line, so that no character is lost; the narrow text has a
// '?' for each character the ANSI code page lacks.
Args CommandLineWords(int argc, char** argv);

#endif  // ZURUREDU_CLI_COMMAND_LINE_H
