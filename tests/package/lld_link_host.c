/* A host linked by lld-link with the archive's zururedu.lib and no C
 * library: its entry traces one line and ends the process through kernel32. */
#include "zururedu.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void start(void) {
    DebugMessage("LINKED", 10, "%s %d", "linked by lld-link,", 42);
    ExitProcess(0);
}
