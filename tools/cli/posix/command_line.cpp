/*
 * Collects the arguments after the program name, each as given and as wide text.
 */
#include "tools/cli/command_line.h"

#include "tools/cli/wide_text.h"

Args CommandLineWords(int argc, char** argv) {
    Args words;
    for (int i = 1; i < argc; ++i) words.push_back({{argv[i]}, ToWide(argv[i])});
    return words;
}
