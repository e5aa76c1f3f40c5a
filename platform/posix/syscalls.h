// The system calls through which the Linux backend creates, reads and writes
// files and creates directories, kept in a table so that tests can put failing
// versions in their place.
// Each entry holds its name, the function in use and the system's own.
#ifndef QD_POSIX_SYSCALLS_H
#define QD_POSIX_SYSCALLS_H

#include <sys/types.h>

#include "platform/call_table.h"

namespace qdsyscall {

using Pointer = qdcalls::Pointer;

using OpenCall = int (*)(const char* path, int flags, mode_t mode);
using ReadCall = ssize_t (*)(int fd, void* bytes, size_t count);
using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t count);
using FsyncCall = int (*)(int fd);
using RenameCall = int (*)(const char* from, const char* to);
using MkdirCall = int (*)(const char* path, mode_t mode);

int Open(const char* path, int flags, mode_t mode);
ssize_t Read(int fd, void* bytes, size_t count);
ssize_t Write(int fd, const void* bytes, size_t count);
int Fsync(int fd);
int Rename(const char* from, const char* to);
int Mkdir(const char* path, mode_t mode);

// Puts `replacement` in place of the call named `name` ("open", "read",
// "write", "fsync", "rename", "mkdir"); null restores the system's. Returns the
// function used until now, or null for an unknown name. For tests: change
// it only while no other thread is inside the backend.
Pointer SetSystemCall(const char* name, Pointer replacement);

}  // namespace qdsyscall

#endif  // QD_POSIX_SYSCALLS_H
