#include "survival/buffer_file.h"

#include <cstring>

#include "platform/qd_platform.h"

bool IsBufferFileName(const char* name) {
    const size_t length = std::strlen(name);
    return length > kBufferFileSuffixLength &&
           std::memcmp(name + length - kBufferFileSuffixLength, kBufferFileSuffix, kBufferFileSuffixLength) == 0;
}

bool JoinBufferPath(const char* directory, const char* name, size_t nameLength, char (&path)[kBufferPathCapacity]) {
    const size_t directoryLength = std::strlen(directory);
    const bool separator = directoryLength > 0 && !QDIsPathSeparatorW(static_cast<unsigned char>(directory[directoryLength - 1]));
    const size_t length = directoryLength + (separator ? 1 : 0) + nameLength;
    if (length >= sizeof path) return false;
    std::memcpy(path, directory, directoryLength);
    if (separator) path[directoryLength] = QD_PATH_SEPARATOR;
    std::memcpy(path + length - nameLength, name, nameLength);
    path[length] = 0;
    return true;
}
