// debug_dump_buffer: a titled hexadecimal dump, handed to the sink in one block.
#include <cstring>

#include "platform/qd_platform.h"
#include "platform/trace_heap.h"
#include "settings/trace_settings.h"
#include "trace/dconfig.h"
#include "trace/line_header.h"
#include "trace/settings_loader.h"
#include "trace/trace_gates.h"
#include "trace/trace_sink.h"

namespace {
constexpr size_t kTitleBufferSize = 200;   // the title line, at most 199 characters
constexpr size_t kBytesPerRow = 16;
constexpr size_t kHexColumnWidth = 50;     // "xx xx xx xx xx xx xx xx - xx ... xx "
constexpr size_t kDashPosition = 24;
const char kRowMiddle[] = " | ";

// Characters of one row besides the header: tab, hex, " | ", text, newline.
constexpr size_t kRowBodyLength = 1 + kHexColumnWidth + 3 + kBytesPerRow + 1;

// Each byte's two hexadecimal digits and its character in the text column,
// looked up rather than computed: a row is then two stores a byte.
struct ByteTexts {
    char hex[256][2];
    char shown[256];
    constexpr ByteTexts() : hex(), shown() {
        const char digits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            hex[b][0] = digits[b >> 4];
            hex[b][1] = digits[b & 0x0F];
            shown[b] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        }
    }
};
constexpr ByteTexts kByteTexts;

// Where byte j's digits go in the hex column: groups of 8 around " - ".
constexpr size_t HexOffset(size_t j) { return j < 8 ? 3 * j : 26 + 3 * (j - 8); }

// Appends one row "<header>\t<hex> | <text>\n" for the bytes [first, first + n).
char* AppendRow(char* out, const char* header, size_t headerLength, const unsigned char* bytes,
                size_t n) {
    std::memcpy(out, header, headerLength);
    out += headerLength;
    *out++ = '\t';
    char* hex = out;
    char* text = hex + kHexColumnWidth + 3;
    std::memset(hex, ' ', kHexColumnWidth);
    std::memcpy(hex + kHexColumnWidth, kRowMiddle, 3);
    std::memset(text, ' ', kBytesPerRow);
    hex[kDashPosition] = '-';
    if (n == kBytesPerRow) {
        // A whole row, the common case: a fixed count the compiler unrolls.
        for (size_t j = 0; j < kBytesPerRow; ++j) {
            std::memcpy(hex + HexOffset(j), kByteTexts.hex[bytes[j]], 2);
            text[j] = kByteTexts.shown[bytes[j]];
        }
    } else {
        for (size_t j = 0; j < n; ++j) {
            std::memcpy(hex + HexOffset(j), kByteTexts.hex[bytes[j]], 2);
            text[j] = kByteTexts.shown[bytes[j]];
        }
    }
    text[kBytesPerRow] = '\n';
    return text + kBytesPerRow + 1;
}
}  // namespace

extern "C" int debug_dump_buffer(const char* module, uint32_t level, const char* title,
                                 const void* data, uint32_t length, uint32_t /*reserved*/) {
    if (TraceState() == ZURUREDU_STATE_NOT_LOADED) LoadTraceConfig();
    if (data == nullptr || length == 0 || !TraceGatesPass(module, level)) return 0;

    const uint32_t buflen = __atomic_load_n(&DConfig.buflen, __ATOMIC_RELAXED);
    const uint32_t count = DumpBytesShown(length, buflen);

    // One header for every line of the dump; it grows with long ids, never cut.
    char header[kMaxTraceHeaderLength + 1];
    size_t headerLength = FormatTraceHeaderNow(header, module);

    char titleLine[kTitleBufferSize] = {0};
    size_t titleLength = 0;
    if (title) {
        int n = QDFormat(titleLine, sizeof titleLine, "%s%s @ %p (length=%lu):\n", header, title, data,
                         static_cast<unsigned long>(length));
        // A cut line (msvcrt reports it as -1 and leaves no terminator) keeps
        // its line feed: its first 198 characters and "\n".
        if (n < 0 || static_cast<size_t>(n) >= sizeof titleLine) {
            titleLine[sizeof titleLine - 2] = '\n';
            titleLine[sizeof titleLine - 1] = 0;
        }
        titleLength = std::strlen(titleLine);
    }

    size_t rows = (count + kBytesPerRow - 1) / kBytesPerRow;
    size_t size = titleLength + rows * (headerLength + kRowBodyLength) + 2;
    char* block = static_cast<char*>(TraceAlloc(size));
    if (!block) return 0;  // dropped without a trace

    char* out = block;
    std::memcpy(out, titleLine, titleLength);
    out += titleLength;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t first = 0; first < count; first += kBytesPerRow) {
        size_t n = count - first < kBytesPerRow ? count - first : kBytesPerRow;
        out = AppendRow(out, header, headerLength, bytes + first, n);
    }
    if (out != block) {
        *out++ = '\n';
        *out = 0;
        TraceSinkWrite(block, static_cast<size_t>(out - block));
    }
    TraceFree(block);
    return 0;
}
