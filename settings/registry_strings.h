// Narrow-text access to string values of one registry key.
#ifndef ZURUREDU_REGISTRY_STRINGS_H
#define ZURUREDU_REGISTRY_STRINGS_H

#include <cstdint>

// Names a key; no key is held open: every call names it again to the layer.
struct RegKeyRef {
    uint32_t root;        // root selector of the layer
    char16_t path[512];   // key path, terminated
};

// Allocates a key record for `root` and `path`. 0, or 1 with *out null.
uint32_t RegKeyRefCreate(uint32_t root, const char* path, RegKeyRef** out);
// Reads a string value into `text`, which holds `*length + 1` bytes.
// `*length` in: bytes offered to the layer; out: bytes it stored. 0; a layer status; or 1 (not a string, not convertible).
uint32_t RegReadString(const RegKeyRef* key, const char* valueName, char* text, uint32_t* length);
// Writes `n` characters of `text` as a string value; returns the layer's status (1: not convertible).
uint32_t RegWriteString(const RegKeyRef* key, const char* valueName, const char* text, uint32_t n);
uint32_t RegKeyRefFree(RegKeyRef* key);

#endif  // ZURUREDU_REGISTRY_STRINGS_H
