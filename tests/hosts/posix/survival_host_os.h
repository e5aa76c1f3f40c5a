// The crash host's platform part on Linux: its ledger mapped shared, the
// deaths only this platform has, and a limit of its files' sizes.
#ifndef ZURUREDU_SURVIVAL_HOST_OS_H
#define ZURUREDU_SURVIVAL_HOST_OS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

// The file at `path`, created and sized to `size` bytes of zeros, mapped
// shared; null when that fails.
inline void* MapSharedFile(const char* path, size_t size) {
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    void* view = ftruncate(fd, static_cast<off_t>(size)) == 0
                     ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    close(fd);
    return view == MAP_FAILED ? nullptr : view;
}

// Ends the process the way `how` names, if this platform has it:
// "segv" is a store to a page that may not be written, which raises
// SIGSEGV in the calling thread. Returns when the platform has no such death.
inline void DieThePlatformWay(const char* how) {
    if (std::strcmp(how, "segv") != 0) return;
    signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler would end the process its own way
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
}

// Limits every file the process writes to `bytes` (RLIMIT_FSIZE): a write
// past it fails, so that a recovery stops halfway through its append.
// False when the platform or the system refuses.
inline bool LimitFileSizes(unsigned long long bytes) {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

#endif  // ZURUREDU_SURVIVAL_HOST_OS_H
