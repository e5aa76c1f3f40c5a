/*
 * Reads the process's own executable link into the caller's buffer, terminates it and cuts the
 * kernel's mark only when no file exists under the marked name.
 */
#include "executable_path.h"

#include <unistd.h>

#include <cstring>

bool ReadExecutablePath(char* path, size_t size) {
    if (size < 2) return false;
    // readlink adds no terminator, so one byte is kept back.
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) return false;
    path[n] = 0;
    static const char kDeleted[] = " (deleted)";
    const size_t markLength = sizeof kDeleted - 1;
    const size_t length = static_cast<size_t>(n);
    // A file really named "... (deleted)" still exists and keeps its name.
    if (length > markLength && std::strcmp(path + length - markLength, kDeleted) == 0 &&
        access(path, F_OK) != 0) {
        path[length - markLength] = 0;
    }
    return true;
}
