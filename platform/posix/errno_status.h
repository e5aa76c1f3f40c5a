// The layer's status for the errno of a failed file, directory or store call.
// EROFS is access denied: a write that the file system refuses, which no
// retry or other level of the path can make succeed (the refusal a
// read-only file gets on Windows).
#ifndef QD_ERRNO_STATUS_H
#define QD_ERRNO_STATUS_H

#include <cerrno>

#include "platform/qd_platform.h"

inline QDStatus StatusFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return QD_E_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return QD_E_ACCESS_DENIED;
        case EPIPE: return QD_E_BROKEN_PIPE;
        case EFBIG: return QD_E_FILE_TOO_LARGE;
        case EEXIST: return QD_E_ALREADY_EXISTS;
        case ENOSPC:
        case EDQUOT: return QD_E_DISK_FULL;
        default: return QD_E_FAIL;
    }
}

#endif  // QD_ERRNO_STATUS_H
