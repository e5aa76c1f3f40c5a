// debug_dump_buffer with any bytes, any length and any DConfig.buflen, with
// and without a title. The data block holds exactly the bytes a dump may
// show (at most 65,520), so a read past them is a sanitizer report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_trace.h"
#include "trace/dconfig.h"

namespace {
uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchTrace scratch;
    // 4 bytes length, 4 bytes buflen, 1 byte title length (255: no title), then bytes.
    if (size < 9) return 0;
    const uint32_t length = Word(data), buflen = Word(data + 4);
    const size_t titleLength = std::min<size_t>(data[8], size - 9);
    const bool hasTitle = data[8] != 255;
    const std::string title(reinterpret_cast<const char*>(data + 9), titleLength);
    const uint8_t* pattern = data + 9 + titleLength;
    const size_t patternSize = size - 9 - titleLength;

    const uint32_t shown = std::min<uint32_t>({length, buflen, 65520u});
    std::vector<uint8_t> bytes(shown);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = patternSize ? pattern[i % patternSize] : uint8_t(i);
    const uint8_t none = 0;  // a valid address when nothing may be read

    DConfig.buflen = buflen;
    debug_dump_buffer("FUZZ", ZURUREDU_LEVEL_INFO, hasTitle ? title.c_str() : nullptr,
                      bytes.empty() ? &none : bytes.data(), length, 0);
    const long written = static_cast<long>(scratch.Take().size());
    // Rows of one header (56 characters here) and 71 more; the end of a dump is an empty line.
    const long rows = (static_cast<long>(shown) + 15) / 16;
    if (!hasTitle && length != 0 && written != (rows ? rows * (56 + 71) + 1 : 0)) std::abort();
    return 0;
}
