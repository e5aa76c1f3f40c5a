// TarvLogWriter::formatEntry with any texts in the entry's fields. System
// log datagrams go to a socket path that does not exist.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "eventlog/tarv_log_writer.h"
#include "platform/posix/eventsource_hook.h"
#include "platform/utf.h"

namespace {
class NullWriter : public qd::io::Writer {
public:
    void write(const char16_t*, size_t) override {}
    void flush() override {}
    void close() override {}
};

bool SetUpOnce() {
    qdsys::SetSystemLogSocketPath("/nonexistent/zururedu-fuzz-log");
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = SetUpOnce();
    (void)ready;
    // Five texts separated by null bytes: timestamp, name, level, text, logTo
    // (the last one absent when the input has fewer pieces).
    const char* const names[] = {"timestamp", "name", "level", "text", "logTo"};
    std::string pieces[5];
    size_t piece = 0;
    for (size_t i = 0; i < size && piece < 5; ++i) {
        if (data[i] == 0) {
            ++piece;
        } else {
            pieces[piece] += static_cast<char>(data[i]);
        }
    }
    qd::Reference<qd::log::ILogEntry> entry(new qd::log::LogEntry());
    for (size_t i = 0; i < 5; ++i) {
        if (i == 4 && piece < 4) break;
        std::u16string wide;
        qdutf::Utf8ToUtf16(pieces[i].data(), pieces[i].size(), wide, qdutf::OnInvalid::Replace);
        std::u16string name(names[i], names[i] + std::char_traits<char>::length(names[i]));
        entry->setField(name.c_str(), qd::Reference<qd::Object>(new qd::String(wide.c_str())));
    }
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(qd::Reference<qd::io::Writer>(new NullWriter())));
    qd::String line = writer->formatEntry(entry.get());
    const int length = line.getLength();
    if (length < 2 || line.getData()[length - 2] != u'\r' || line.getData()[length - 1] != u'\n') std::abort();
    return 0;
}
