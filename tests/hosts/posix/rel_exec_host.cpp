// Host for the close-on-exec test: traces one line (the trace file is then
// open), then replaces itself with
// "/bin/ls -l /proc/self/fd", which lists the descriptors it inherited.
#include <unistd.h>

#include "zururedu.h"

int main() {
    DebugMessage("EXEC", ZURUREDU_LEVEL_INFO, "before exec");
    execl("/bin/ls", "ls", "-l", "/proc/self/fd", static_cast<char*>(nullptr));
    return 127;
}
