// Constants of the Linux backend that core code uses through qd_platform.h.
#ifndef QD_OS_TRAITS_H
#define QD_OS_TRAITS_H

// Separator that core code puts between a directory and a file name.
constexpr char QD_PATH_SEPARATOR = '/';
constexpr char16_t QD_PATH_SEPARATOR_W = u'/';

// Separators that end one level of a path when directories are created.
inline bool QDIsPathSeparatorW(char16_t c) { return c == u'/'; }

#endif  // QD_OS_TRAITS_H
