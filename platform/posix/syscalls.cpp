/*
 * Routes file operations through a table of function pointers. Each wrapper fetches the current
 * pointer at its own Index and passes its arguments on unchanged, while SetSystemCall swaps a
 * pointer by name.
 */
#include "syscalls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/call_table.h"

namespace qdsyscall {

namespace {

// The system's open is variadic and cannot be called through the fixed three-argument OpenCall
// type, so this function stands in the table for it.
int SystemOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

// In the order of Index.
enum Index { kOpen, kRead, kWrite, kFsync, kRename, kMkdir, kCount };
// A row out of place would make a wrapper call another function through the wrong signature.
qdcalls::Entry table[kCount] = {
    {"open", &SystemOpen}, {"read", &read},     {"write", &write},
    {"fsync", &fsync},     {"rename", &rename}, {"mkdir", &mkdir},
};

}  // namespace

int Open(const char* path, int flags, mode_t mode) {
    return qdcalls::Current<OpenCall>(table, kOpen)(path, flags, mode);
}

ssize_t Read(int fd, void* bytes, size_t count) { return qdcalls::Current<ReadCall>(table, kRead)(fd, bytes, count); }

ssize_t Write(int fd, const void* bytes, size_t count) {
    return qdcalls::Current<WriteCall>(table, kWrite)(fd, bytes, count);
}

int Fsync(int fd) { return qdcalls::Current<FsyncCall>(table, kFsync)(fd); }

int Rename(const char* from, const char* to) { return qdcalls::Current<RenameCall>(table, kRename)(from, to); }

int Mkdir(const char* path, mode_t mode) { return qdcalls::Current<MkdirCall>(table, kMkdir)(path, mode); }

Pointer SetSystemCall(const char* name, Pointer replacement) { return qdcalls::Replace(table, name, replacement); }

}  // namespace qdsyscall
