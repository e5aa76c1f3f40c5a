/*
 * Converts narrow paths, names and texts to UTF-16 for the registry layer, and converts strings it
 * reads back to narrow text. A key record holds just a root and a converted path, so creating one
 * does not show whether the key exists; that surfaces at the read or write. Names and written
 * texts pass through fixed stack buffers, and one over 509 UTF-16 units fails with 1.
 */
#include "settings/registry_strings.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "platform/trace_heap.h"

namespace {
constexpr uint32_t kWideNameBytes = 1020;
constexpr uint32_t kWideDataBytes = 1020;
}  // namespace

uint32_t RegKeyRefCreate(uint32_t root, const char* path, RegKeyRef** out) {
    RegKeyRef* key = static_cast<RegKeyRef*>(TraceAlloc(sizeof(RegKeyRef)));
    if (key && QDAnsiToUnicode(key->path, path, sizeof key->path)) {
        key->root = root;
        *out = key;
        return 0;
    }
    TraceFree(key);
    *out = nullptr;
    return 1;
}

uint32_t RegReadString(const RegKeyRef* key, const char* valueName, char* text, uint32_t* length) {
    char16_t name[kWideNameBytes / 2];
    if (!QDAnsiToUnicode(name, valueName, kWideNameBytes)) return 1;
    char16_t data[kWideDataBytes / 2];
    uint32_t type = 0xFFFFFFFFu;
    // Taken before the read, which replaces `*length` with the bytes stored.
    const uint32_t textSize = *length + 1;  // the caller's buffer
    uint32_t status = QDRegistryGetValue(key->root, key->path, name, &type, data, length);
    if (status != 0) return status;
    if (type != QD_REG_STRING) return 1;
    // Bounded by the buffer, not by the bytes stored: a multi-byte narrow
    // form (UTF-8) may be longer than the UTF-16 data.
    return QDUnicodeToAnsi(text, data, textSize) ? 0 : 1;
}

uint32_t RegWriteString(const RegKeyRef* key, const char* valueName, const char* text, uint32_t n) {
    char16_t name[kWideNameBytes / 2];
    char16_t data[kWideDataBytes / 2];
    if (!QDAnsiToUnicode(name, valueName, kWideNameBytes)) return 1;
    if (!QDAnsiToUnicode(data, text, kWideDataBytes)) return 1;
    // Two bytes per character plus the terminator: 3 characters store 8 bytes.
    return QDRegistrySetValue(key->root, key->path, name, QD_REG_STRING, data, n * 2 + 2);
}

uint32_t RegKeyRefFree(RegKeyRef* key) {
    TraceFree(key);
    return 0;
}
