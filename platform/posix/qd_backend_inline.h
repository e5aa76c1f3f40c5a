// The Linux backend's inline part, which core code uses through
// qd_platform.h: the path separator and the text-file copy of the sink's
// hot path, where a call would cost.
#ifndef QD_BACKEND_INLINE_H
#define QD_BACKEND_INLINE_H

#include <cstddef>
#include <cstring>

// Separator that core code puts between a directory and a file name.
constexpr char QD_PATH_SEPARATOR = '/';
constexpr char16_t QD_PATH_SEPARATOR_W = u'/';

// Separators that end one level of a path when directories are created.
inline bool QDIsPathSeparatorW(char16_t c) { return c == u'/'; }

// Text files keep their bytes: the size of `length` bytes of text in a file,
// and the copy that writes them there (returns the end of what it wrote).
inline size_t QDTextFileSize(const char* /*text*/, size_t length) { return length; }
inline char* QDTextFileCopy(char* out, const char* text, size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

#endif  // QD_BACKEND_INLINE_H
