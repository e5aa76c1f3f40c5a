/*
 * Escapes a path so that it prints on one line, and joins a directory and a name through the
 * library's own helper.
 */
#include "tools/cli/printable_path.h"

#include <cstdio>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"

std::string PrintablePath(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // below 0x20; unsigned, it is kept as it is.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else if (c == '\\' && QD_PATH_SEPARATOR != '\\') {
            // Doubled so that a name really containing \x0A differs from an escaped line feed.
            out += "\\\\";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PathIn(const std::string& directory, const std::string& name) {
    char path[kBufferPathCapacity];
    if (JoinBufferPath(directory.c_str(), name.c_str(), name.size(), path)) return path;
    return directory + QD_PATH_SEPARATOR + name;  // longer than the library handles: shown whole all the same
}
