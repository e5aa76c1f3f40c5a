/*
 * Opens, writes and closes the shared connection to the event log file. An open builds a chain in
 * which the logger passes entries to the line writer, which writes through the UTF-8 writer into
 * the appending file stream; later opens on the same handle only raise its count. The header goes
 * straight to the stream, under the file's lock. Exceptions raised while opening or writing are
 * turned into status codes, and the last close frees the chain.
 */
#include "eventlog/event_log.h"

#include <memory>

#include "eventlog/log_directory.h"
#include "eventlog/tarv_log_writer.h"
#include "platform/qd_platform.h"
#include "settings/event_log_directory.h"

namespace {

constexpr int kComponentWidth = 10;
constexpr int kWriterBufferSize = 2048;

qd::String LogFilePath(const char16_t* fileName) {
    qd::String path;
    GetEventLogDirectory(path.getBuffer(kEventLogDirectorySize), kEventLogDirectorySize);
    // The length must be taken back from the buffer first; until then it is the full buffer size,
    // and the separator would land behind the nulls.
    path.releaseBuffer();
    path.replace(-1, 0, QD_PATH_SEPARATOR_W, 1);
    path += fileName ? fileName : kEventLogFileName;
    return path;
}

qd::String PaddedComponent(const char16_t* componentName) {
    qd::String component(componentName ? componentName : u"UNKNOWN");
    // "UNKNOWN" gets three blanks; a name of 10 or more characters gives a count of 0 or less and
    // stays as it is. "LicenseMgr", which the line writer compares the component with, is exactly
    // 10 long and so gains none.
    component.replace(-1, 0, u' ', kComponentWidth - component.getLength());
    return component;
}

// Undoes a partly built context: the logger off, the writer and the stream
// closed; the references go with the record.
void Abandon(EventLogContext* context) {
    // BuildContext can stop at any step, so each reference may still be empty here.
    if (context->logger) context->logger->setEnabled(false);
    try {
        if (context->writer) context->writer->close();
    } catch (...) {
        // The writer had nothing that could still reach the file.
    }
    if (context->stream) context->stream->close();
}

void BuildContext(EventLogContext* context, const char16_t* componentName, const char16_t* fileName) {
    // Building the path also creates the log directory, so this comes before the stream is opened.
    qd::String path = LogFilePath(fileName);
    context->logger = qd::Reference<EventLogger>(new EventLogger(PaddedComponent(componentName)));
    context->stream = qd::Reference<qd::io::FileOutputStream>(
        new qd::io::FileOutputStream(path, qd::io::FileOutputStream::kOpenAppend));
    context->writer = qd::Reference<qd::io::OutputStreamWriter>(
        new qd::io::OutputStreamWriter(context->stream, "UTF-8", kWriterBufferSize));
    context->processor = CreateTarvLogWriter(context->writer);
    // The factory reports lack of memory with an empty reference; raising here sends it down the
    // same cleanup path as the other failures.
    if (!context->processor) throw qd::Exception(QD_E_FAIL, "no line writer");
    context->logger->setProcessor(context->processor);
    context->logger->setEnabled(true);
    context->logger->enableField(u"sequence", false);
    context->logger->enableField(u"thread", false);
    context->logger->enableField(u"timestamp", true);
    context->logger->enableField(u"level", true);
    context->logger->enableField(u"text", true);
    context->refCount = 1;
}

}  // namespace

uint32_t EventLogOpen(EventLogContext** handle, const char16_t* /*bundleName*/, const char16_t* componentName,
                      const char16_t* fileName) {
    // The caller must set the handle to null before the first open. For a context already held,
    // the component and file names are ignored.
    if (*handle) {
        ++(*handle)->refCount;
        return QD_OK;
    }
    std::unique_ptr<EventLogContext> context;
    try {
        context.reset(new EventLogContext());
        BuildContext(context.get(), componentName, fileName);
    } catch (...) {
        if (context) Abandon(context.get());
        *handle = nullptr;
        return QD_E_FAIL;
    }
    *handle = context.release();
    WriteLogFileHeader(*handle);
    return QD_OK;
}

void WriteLogFileHeader(EventLogContext* context) {
    if (!context) return;
    qd::Reference<qd::io::FileOutputStream> stream = context->stream;
    bool locked = false;
    try {
        // The size is read only once the lock is held, so that two processes opening a new file do
        // not both find it empty and write two headers.
        stream->wait();
        locked = true;
        if (stream->getSize() == 0) stream->write(kLogFileHeader, sizeof kLogFileHeader - 1);
    } catch (...) {
        // Absorbed: the next event write tries the header again.
    }
    try {
        // Runs after a failed header write too, but not after a failed wait, when there is no lock
        // to give back.
        if (locked) stream->signal();
    } catch (...) {
        // The lock goes with the file at the latest.
    }
}

uint32_t EventLogWrite(EventLogContext* handle, int32_t level, const char16_t* text, LogTarget target) {
    try {
        qd::String message(text);
        if (!handle) return QD_E_FAIL;
        // An empty file gets its header before its first line, also when the
        // header write of the open failed: no file holds lines without it.
        WriteLogFileHeader(handle);
        handle->logger->logEvent(level, message, target);
        return QD_OK;
    } catch (...) {
        return QD_E_FAIL;
    }
}

uint32_t EventLogClose(EventLogContext** handle) {
    EventLogContext* context = *handle;
    if (!context) return QD_OK;
    // After two opens the first close leaves a count of 1 and the handle still usable; the second
    // reaches 0 and deletes the context.
    if (--context->refCount > 0) return QD_OK;
    context->logger->setEnabled(false);
    delete context;
    *handle = nullptr;
    return QD_OK;
}
