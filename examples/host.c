/* A host module written in C: traces lines, dumps a buffer and says where
 * the output went. */
#include <stdio.h>
#include <zururedu.h>

int main(void)
{
    static const unsigned char packet[] = "GET /status HTTP/1.1\r\n";
    DebugMessage("EXAMPLE", ZURUREDU_LEVEL_INFO, "example host started");
    /* The recommended form: a line its level refuses costs one load and a
     * comparison, and its arguments are not evaluated. */
    ZURUREDU_TRACE("EXAMPLE", ZURUREDU_LEVEL_VERBOSE, "request of %u bytes", (unsigned)(sizeof packet - 1));
    debug_dump_buffer("EXAMPLE", ZURUREDU_LEVEL_VERBOSE, "request", packet, sizeof packet - 1, 0);
    /* The first call loaded the settings: DConfig now shows them. */
    printf("state %d, level %u, trace file: %s\n", (int)DConfig.state, (unsigned)DConfig.level,
           DConfig.traceFile[0] ? DConfig.traceFile : "(none)");
    return 0;
}
