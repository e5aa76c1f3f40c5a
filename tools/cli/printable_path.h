// A path as the tool prints it: one path, one line.
#ifndef ZURUREDU_CLI_PRINTABLE_PATH_H
#define ZURUREDU_CLI_PRINTABLE_PATH_H

#include <string>

// The path with each control character as \xHH (and a backslash of a POSIX
// name as \\), so that one file is one line.
std::string PrintablePath(const std::string& path);

// `name` in `directory`, joined as the library joins them: a separator only
// when the directory does not end in one.
std::string PathIn(const std::string& directory, const std::string& name);

#endif  // ZURUREDU_CLI_PRINTABLE_PATH_H
