// The event log context: the open connection to the product event log file.
#ifndef ZURUREDU_EVENT_LOG_H
#define ZURUREDU_EVENT_LOG_H

#include <cstdint>

#include "eventlog/event_logger.h"
#include "classlib/qd_io.h"
#include "classlib/qd_log.h"

// One open context. Its references are released in the reverse of their
// order here (processor, writer, stream, logger) when it is deleted.
struct EventLogContext {
    qd::Reference<EventLogger> logger;
    qd::Reference<qd::io::FileOutputStream> stream;
    qd::Reference<qd::io::OutputStreamWriter> writer;
    qd::Reference<qd::log::ILogProcessor> processor;
    int32_t refCount = 0;  // opens not yet closed; not atomic: one thread per handle
};

// Opens a context into `*handle` (component null: "UNKNOWN"; file null:
// "vesk.log" in the log directory), or adds a user to the one it holds. An
// empty file gets its header. 0, or QD_E_FAIL with `*handle` null.
// `bundleName` belongs to the interface but is not kept: no event reads messages from a bundle.
uint32_t EventLogOpen(EventLogContext** handle, const char16_t* bundleName, const char16_t* componentName,
                      const char16_t* fileName);
// Logs one event; 0, or QD_E_FAIL for a null handle or any failure.
uint32_t EventLogWrite(EventLogContext* handle, int32_t level, const char16_t* text, LogTarget target);
// Gives up one user; the last frees the context and empties `*handle`. Always 0.
uint32_t EventLogClose(EventLogContext** handle);

// Writes the byte order mark and the column header into the context's file
// when it is empty, under the file's lock. Failures are absorbed.
void WriteLogFileHeader(EventLogContext* context);

#endif  // ZURUREDU_EVENT_LOG_H
