#include "syscalls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace qdsyscall {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

struct Entry {
    template <typename Call>
    Entry(const char* callName, Call call)
        : name(callName), current(reinterpret_cast<Pointer>(call)), original(reinterpret_cast<Pointer>(call)) {}
    const char* name;
    std::atomic<Pointer> current;  // read relaxed: tests replace it before the calls that meet it
    Pointer original;
};

// In the order of Index.
enum Index { kOpen, kRead, kWrite, kFsync, kRename, kMkdir, kCount };
Entry table[kCount] = {
    {"open", &SystemOpen}, {"read", &read},     {"write", &write},
    {"fsync", &fsync},     {"rename", &rename}, {"mkdir", &mkdir},
};

template <typename Call>
Call Current(Index index) {
    return reinterpret_cast<Call>(table[index].current.load(std::memory_order_relaxed));
}

}  // namespace

int Open(const char* path, int flags, mode_t mode) { return Current<OpenCall>(kOpen)(path, flags, mode); }

ssize_t Read(int fd, void* bytes, size_t count) { return Current<ReadCall>(kRead)(fd, bytes, count); }

ssize_t Write(int fd, const void* bytes, size_t count) { return Current<WriteCall>(kWrite)(fd, bytes, count); }

int Fsync(int fd) { return Current<FsyncCall>(kFsync)(fd); }

int Rename(const char* from, const char* to) { return Current<RenameCall>(kRename)(from, to); }

int Mkdir(const char* path, mode_t mode) { return Current<MkdirCall>(kMkdir)(path, mode); }

Pointer SetSystemCall(const char* name, Pointer replacement) {
    for (Entry& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.current.exchange(replacement ? replacement : entry.original);
        }
    }
    return nullptr;
}

}  // namespace qdsyscall
