// Checks shared by the Windows backend's file opens: only a plain disk file,
// never a reparse point, a directory, a device or a pipe, is used.
#ifndef QD_WIN32_DISK_FILE_H
#define QD_WIN32_DISK_FILE_H

#include "win32_support.h"

// Flags of the files opened here: a reparse point (symbolic link) at the last
// component of the name is opened itself, not followed, and then refused.
constexpr DWORD kQDOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// True for a disk file that is neither a directory nor a reparse point and,
// with `singleLink`, has no second hard link; a device or a pipe is not a
// disk file (GetFileType). REQUIRES: `file` has FILE_READ_ATTRIBUTES access.
inline bool IsPlainDiskFile(HANDLE file, bool singleLink) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           (!singleLink || info.nNumberOfLinks == 1);
}

// Closes a file that may not be used; fails with ERROR_ACCESS_DENIED.
inline HANDLE Refuse(HANDLE file) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

#endif  // QD_WIN32_DISK_FILE_H
