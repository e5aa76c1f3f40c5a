// ParseTraceLevel and ParseBufferLength on any text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/setting_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first null
    if (ParseTraceLevel(text.c_str()) > 99) std::abort();  // a level never leaves 0..99
    ParseBufferLength(text.c_str());
    return 0;
}
