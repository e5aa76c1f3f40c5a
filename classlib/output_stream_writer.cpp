/*
 * Encodes UTF-16 text as UTF-8 and gathers the bytes in a buffer in front of the file stream.
 * write() first settles a high surrogate held from the previous call, then encodes the rest and
 * hands everything to writeBytes(), which decides between buffer and stream. flush() does not
 * touch a held surrogate; it waits for the next write() or for close().
 */
#include "classlib/qd_io.h"

#include "platform/utf.h"

namespace qd {
namespace io {

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(const char16_t* text, size_t count, std::string& out) {
    qdutf::Utf16ToUtf8(text, count, out, qdutf::OnInvalid::Replace);
}
}  // namespace

OutputStreamWriter::OutputStreamWriter(const Reference<FileOutputStream>& stream, const char* encoding,
                                       int bufferSize)
    : stream_(stream), capacity_(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0) {
    if (!stream_) throw Exception(QD_E_FAIL, "no stream");
    if (encoding == nullptr || QDStrICmpA(encoding, "UTF-8") != 0) throw Exception(QD_E_FAIL, "unsupported encoding");
    if (capacity_ == 0) throw Exception(QD_E_FAIL, "buffer size must be positive");
    buffer_.reserve(capacity_);
}

OutputStreamWriter::~OutputStreamWriter() {
    try {
        if (!closed_) flush();
    } catch (...) {
        // Nothing can be reported from a destructor; the bytes are lost.
    }
}

void OutputStreamWriter::write(const char16_t* text, size_t count) {
    if (closed_) throw Exception(QD_E_FAIL, "writer is closed");
    if (count == 0) return;
    std::string encoded;
    if (pendingHigh_ != 0) {
        // If text[0] is D83D's partner DE00, both are encoded as one character and text[0] is
        // skipped. If it is a plain letter, only the held unit is encoded, as U+FFFD, and the
        // letter is left for the code below.
        const char16_t pair[2] = {pendingHigh_, text[0]};
        bool paired = IsLowSurrogate(text[0]);
        AppendUtf8(pair, paired ? 2 : 1, encoded);
        pendingHigh_ = 0;
        if (paired) {
            ++text;
            --count;
        }
    }
    // The last unit may be half of a pair, so it is held back. The count is tested again because
    // the pairing above may have used up the only unit.
    if (count > 0 && IsHighSurrogate(text[count - 1])) {
        pendingHigh_ = text[count - 1];
        --count;
    }
    AppendUtf8(text, count, encoded);
    writeBytes(encoded);
}

void OutputStreamWriter::writeBytes(const std::string& bytes) {
    // With a capacity of 8 and 6 bytes buffered, 5 new bytes flush the 6 and are then buffered; 10
    // new bytes would flush the 6 and go straight to the stream.
    if (buffer_.size() + bytes.size() > capacity_) {
        flush();
        if (bytes.size() > capacity_) {
            stream_->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            return;
        }
    }
    buffer_ += bytes;
}

void OutputStreamWriter::flush() {
    if (closed_) throw Exception(QD_E_FAIL, "writer is closed");
    if (buffer_.empty()) return;
    std::string bytes;
    // The buffer is emptied before the write, so bytes whose write fails are not sent again by a
    // later flush.
    bytes.swap(buffer_);
    stream_->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void OutputStreamWriter::close() {
    if (closed_) return;
    // No partner can follow any more, so the held unit goes into the buffer ahead of the last
    // flush.
    if (pendingHigh_ != 0) {
        AppendUtf8(&pendingHigh_, 1, buffer_);
        pendingHigh_ = 0;
    }
    try {
        flush();
    } catch (...) {
        // Marking the writer closed keeps the destructor from flushing again, and the file is
        // closed before the caller sees the failure.
        closed_ = true;
        stream_->close();
        throw;
    }
    closed_ = true;
    stream_->close();
}

}  // namespace io
}  // namespace qd
