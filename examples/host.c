/* A host module written in C: traces a line and dumps a buffer. */
#include <stdio.h>
#include <zururedu.h>

int main(void)
{
    static const unsigned char packet[] = "GET /status HTTP/1.1\r\n";
    DebugMessage("EXAMPLE", ZURUREDU_LEVEL_INFO, "example host started, state %d", (int)DConfig.state);
    debug_dump_buffer("EXAMPLE", ZURUREDU_LEVEL_VERBOSE, "request", packet, sizeof packet - 1, 0);
    printf("trace file: %s\n", DConfig.traceFile[0] ? DConfig.traceFile : "(none)");
    return 0;
}
