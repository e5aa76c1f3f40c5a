// The Windows backend's inline part, which core code uses through
// qd_platform.h: the path separator and the text-file copy of the sink's
// hot path, where a call would cost.
#ifndef QD_BACKEND_INLINE_H
#define QD_BACKEND_INLINE_H

#include <cstddef>
#include <cstring>

// Separator that core code puts between a directory and a file name.
constexpr char QD_PATH_SEPARATOR = '\\';
constexpr char16_t QD_PATH_SEPARATOR_W = u'\\';

// Windows accepts both separators inside a path.
inline bool QDIsPathSeparatorW(char16_t c) { return c == u'\\' || c == u'/'; }

// Text files end every line with CR LF, as the C library's text mode writes
// them: the size of `length` bytes of text in a file, and the copy that writes
// them there (returns the end of what it wrote).
inline size_t QDTextFileSize(const char* text, size_t length) {
    size_t size = length;
    const char* const end = text + length;
    while (const char* feed = static_cast<const char*>(std::memchr(text, '\n', end - text))) {
        ++size;  // its carriage return
        text = feed + 1;
    }
    return size;
}
inline char* QDTextFileCopy(char* out, const char* text, size_t length) {
    const char* const end = text + length;
    while (const char* feed = static_cast<const char*>(std::memchr(text, '\n', end - text))) {
        std::memcpy(out, text, feed - text);
        out += feed - text;
        *out++ = '\r';
        *out++ = '\n';
        text = feed + 1;
    }
    std::memcpy(out, text, end - text);
    return out + (end - text);
}

#endif  // QD_BACKEND_INLINE_H
