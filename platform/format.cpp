// QDFormatV and QDFormat, the same on every platform: the library's own
// formatter for the formats it takes, the platform's C library for the rest.
#include "platform/qd_platform.h"

#include <cstdint>

#include "platform/own_format.h"

namespace {
// Formats lately left to the C library, by address. A format is nearly always
// a literal, formatted again and again: one the C library formatted goes to it
// at once the next time, without the library's first pass over it. An address
// that holds another format by then only sends that one to the C library too,
// which writes every format byte for byte as the library's formatter would.
constexpr size_t kRememberedFormats = 64;
const char* g_platformFormats[kRememberedFormats];

const char** RememberedSlot(const char* format) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(format);
    return &g_platformFormats[(address ^ (address >> 6)) % kRememberedFormats];
}
}  // namespace

int QDFormatV(char* buffer, size_t capacity, const char* format, va_list args) {
    const char** slot = RememberedSlot(format);
    if (__atomic_load_n(slot, __ATOMIC_RELAXED) != format) {
        int result;
        if (OwnFormatV(kPlatformFormatRules, buffer, capacity, format, args, &result)) return result;
        __atomic_store_n(slot, format, __ATOMIC_RELAXED);
    }
    return PlatformFormatV(buffer, capacity, format, args);
}

int QDFormat(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = QDFormatV(buffer, capacity, format, args);
    va_end(args);
    return result;
}
