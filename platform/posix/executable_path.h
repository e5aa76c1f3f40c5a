// The path of the running executable, from /proc/self/exe.
#ifndef ZURUREDU_POSIX_EXECUTABLE_PATH_H
#define ZURUREDU_POSIX_EXECUTABLE_PATH_H

#include <cstddef>

// Bytes of the longest executable path the backend reads (PATH_MAX).
constexpr size_t kExecutablePathSize = 4096;

// Writes the terminated path to `path` (`size` bytes). An executable that was
// removed or replaced while running keeps its own name: the kernel's
// " (deleted)" mark is dropped. False when the link cannot be read.
bool ReadExecutablePath(char* path, size_t size);

#endif  // ZURUREDU_POSIX_EXECUTABLE_PATH_H
