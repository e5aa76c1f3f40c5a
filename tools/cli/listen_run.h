// zururedu listen end to end: the channel's texts received on this thread and
// printed on a thread of its own, through a bounded queue (docs/listen.md).
#ifndef ZURUREDU_CLI_LISTEN_RUN_H
#define ZURUREDU_CLI_LISTEN_RUN_H

#include <cstddef>
#include <cstdio>
#include <functional>

#include "tools/cli/debug_channel.h"
#include "tools/cli/listen_printer.h"
#include "tools/cli/listen_queue.h"

// What the tool takes as given and a test replaces.
struct ListenSeams {
    int (*channel)(bool global, ListenStop& stop, const ListenHandlers& handlers) = ListenToDebugChannel;
    size_t queueCapacity = kListenQueueTexts;
    std::FILE* out = stdout;
    std::FILE* err = stderr;  // the line that says what is listened to
    // Called on the printing thread with a batch taken, before it is printed.
    std::function<void()> beforeBatch;
};

// Listens until Ctrl-C, --count or a failed write, then releases the channel,
// prints what is still queued (not after --count) and returns the channel's
// status. Throws the channel's or the printer's Failure.
int ListenAndPrint(bool global, const ListenOptions& options, const ListenSeams& seams = {});

#endif  // ZURUREDU_CLI_LISTEN_RUN_H
