// Output of the class library: the log file as a byte stream and a UTF-8
// encoding writer over it.
#ifndef QD_CLASSLIB_IO_H
#define QD_CLASSLIB_IO_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "classlib/qd_reference.h"
#include "classlib/qd_string.h"

namespace qd {
namespace io {

// A sink of UTF-16 text.
class Writer : public Object {
public:
    virtual void write(const char16_t* text, size_t count) = 0;
    void write(const String& text) { write(text.getData(), static_cast<size_t>(text.getLength())); }
    virtual void flush() = 0;
    virtual void close() = 0;
};

// A file opened for appending bytes. The stream closes its file when it goes.
class FileOutputStream : public Object {
public:
    // Open mode 10: the file is created when missing, its content kept, and
    // every write goes to its end. The only mode there is.
    static constexpr int kOpenAppend = 10;

    // Raises when the file cannot be opened or the mode is not kOpenAppend.
    FileOutputStream(const String& path, int mode);
    ~FileOutputStream() override;

    // A lock on the file between processes (and between streams of one
    // process): wait() blocks until it is held, signal() gives it up.
    void wait();
    void signal();
    // The file's size in bytes.
    uint64_t getSize();
    // Writes the bytes as they are, in one piece, at the end of the file.
    void write(const void* bytes, uint32_t count);
    // Closes the file; later calls other than close() raise.
    void close();

private:
    QDFileHandle handle() const;

    QDFileHandle file_ = QD_NO_FILE;
};

// Encodes text as UTF-8 (no byte order mark) into a buffer of `bufferSize`
// bytes that goes to the stream when it would overflow and at flush. Text
// larger than the buffer goes to the stream in one write of its own, so one
// write() followed by flush() reaches the file as one write. Unpaired
// surrogates become U+FFFD; a pair split between two writes is kept whole.
class OutputStreamWriter : public Writer {
public:
    // `encoding` must be "UTF-8" (any letter case); raises otherwise.
    OutputStreamWriter(const Reference<FileOutputStream>& stream, const char* encoding, int bufferSize);
    // Flushes what is buffered; a failure then is dropped.
    ~OutputStreamWriter() override;

    using Writer::write;
    void write(const char16_t* text, size_t count) override;
    void flush() override;
    // Flushes, closes the stream and ends the writer; later writes raise.
    void close() override;

private:
    void writeBytes(const std::string& bytes);

    Reference<FileOutputStream> stream_;
    size_t capacity_;
    std::string buffer_;
    char16_t pendingHigh_ = 0;  // a high surrogate whose partner has not come yet
    bool closed_ = false;
};

}  // namespace io
}  // namespace qd

#endif  // QD_CLASSLIB_IO_H
