// The trace line path with any message text: DebugMessage(module, level,
// "%s", text) on an in-process configuration that writes to a scratch file.
// Each line must be the header, the message cut to fit, and one newline.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scratch_trace.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"

namespace {
QDStatus FixedClock(QDLocalTime* t) {
    *t = QDLocalTime{2024, 3, 4, 7, 9, 5, 1, 42};
    return QD_OK;
}
uint32_t FixedThreadId() { return 4242; }

ScratchTrace& SetUpOnce() {
    SetTraceHeaderSources(&FixedClock, &FixedThreadId);
    static ScratchTrace scratch;
    return scratch;
}

// What the line must be for a message of `text` behind `header`.
std::string ExpectedLine(const std::string& header, const std::string& text) {
    if (header.size() + text.size() <= 397) {
        return header + text + (!text.empty() && text.back() == '\n' ? "" : "\n");
    }
    return header + text.substr(0, 398 - header.size()) + "\n";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchTrace& scratch = SetUpOnce();
    if (size < 1) return 0;
    // First byte: the length of the module name that follows; the rest: the message.
    size_t moduleLength = data[0] % 32;
    if (moduleLength > size - 1) moduleLength = size - 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::string module(bytes, strnlen(bytes, moduleLength));
    const std::string message(bytes + moduleLength, size - 1 - moduleLength);
    const std::string text(message.c_str());  // what "%s" prints

    DebugMessage(module.c_str(), ZURUREDU_LEVEL_INFO, "%s", message.c_str());
    const std::string written = scratch.Take();

    char header[kMaxTraceHeaderLength + 1];
    QDLocalTime time = {};
    FixedClock(&time);
    FormatTraceHeader(header, time, 1234, 4242, module.c_str());
    if (written != ExpectedLine(header, text)) std::abort();
    return 0;
}
