// Host for the file-system fault tests: in a mount namespace of its own it
// mounts at the directory given a 64 KiB tmpfs ("full"), a read-only tmpfs
// ("ro") or the directory itself read-only ("ro-bind"), then traces 5,000
// lines and returns. Prints "skip: <why>" when this process may not mount,
// else the state the load ended in.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zururedu.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    alarm(60);  // a hang, also in the unload, ends by a signal the test sees
    const char* dir = argv[1];
    const bool bind = std::strcmp(argv[2], "ro-bind") == 0;
    const bool readOnly = std::strcmp(argv[2], "ro") == 0;
    const bool mounted =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        (bind ? mount(dir, dir, nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
              : mount("tmpfs", dir, "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k") == 0);
    if (!mounted) {
        std::printf("skip: cannot mount a tmpfs here: %s\n", std::strerror(errno));
        return 0;
    }
    for (int i = 0; i < 5000; ++i) {
        DebugMessage("FULL", ZURUREDU_LEVEL_INFO, "line %05d of a trace that does not fit", i);
    }
    std::printf("state=%d\n", static_cast<int>(DConfig.state));
    std::fflush(stdout);
    return 0;
}
