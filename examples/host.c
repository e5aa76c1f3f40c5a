/* A host module written in C: traces a line, dumps a buffer and says where
 * the output went. */
#include <stdio.h>
#include <zururedu.h>

int main(void)
{
    static const unsigned char packet[] = "GET /status HTTP/1.1\r\n";
    DebugMessage("EXAMPLE", ZURUREDU_LEVEL_INFO, "example host started");
    debug_dump_buffer("EXAMPLE", ZURUREDU_LEVEL_VERBOSE, "request", packet, sizeof packet - 1, 0);
    /* The first call loaded the settings: DConfig now shows them. */
    printf("state %d, level %u, trace file: %s\n", (int)DConfig.state, (unsigned)DConfig.level,
           DConfig.traceFile[0] ? DConfig.traceFile : "(none)");
    return 0;
}
