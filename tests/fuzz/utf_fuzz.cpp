// UTF-8 / UTF-16 conversions with any text and any bound. Destinations are
// heap blocks of exactly `bound` bytes, so a write past the bound is a
// sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "platform/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t bound = uint32_t(data[0]) | uint32_t(data[1] & 0x0F) << 8;  // 0..4095 bytes
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t count = size - 2;

    const std::string narrow(text, count);  // cut at the first null
    std::vector<char16_t> wideOut(bound / 2 + 1);
    char16_t* wide = static_cast<char16_t*>(std::malloc(bound ? bound : 1));
    QDAnsiToUnicode(wide, narrow.c_str(), bound);
    std::free(wide);

    std::u16string units(count / 2, u'\0');
    std::memcpy(&units[0], text, units.size() * 2);
    const std::u16string wideText(units.c_str());
    char* ansi = static_cast<char*>(std::malloc(bound ? bound : 1));
    QDUnicodeToAnsi(ansi, wideText.c_str(), bound);
    std::free(ansi);

    // Valid UTF-8 survives a round trip unchanged.
    std::u16string utf16;
    if (qdutf::Utf8ToUtf16(text, count, utf16, qdutf::OnInvalid::Fail)) {
        std::string back;
        if (!qdutf::Utf16ToUtf8(utf16.data(), utf16.size(), back, qdutf::OnInvalid::Fail)) std::abort();
        if (back != std::string(text, count)) std::abort();
    }
    std::u16string replaced;
    qdutf::Utf8ToUtf16(text, count, replaced, qdutf::OnInvalid::Replace);
    std::string eight;
    qdutf::Utf16ToUtf8(units.data(), units.size(), eight, qdutf::OnInvalid::Replace);
    return 0;
}
