// Registry values on Windows, in the 32-bit registry view. Selector 1 is
// HKEY_CURRENT_USER, 4 HKEY_LOCAL_MACHINE; strings are REG_SZ.
#include "win32_support.h"

namespace {
// The view of the 32-bit product (WOW6432Node on 64-bit Windows), named
// explicitly so that every program linking the layer, the library and the
// tool alike, reads and writes the same values whatever its own bitness.
constexpr REGSAM kProductView = KEY_WOW64_32KEY;

HKEY RootKey(uint32_t root) {
    switch (root) {
        case QD_ROOT_USER: return HKEY_CURRENT_USER;
        case QD_ROOT_MACHINE: return HKEY_LOCAL_MACHINE;
        default: return nullptr;
    }
}

// Closes the key when the scope ends.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey() {
        if (key) RegCloseKey(key);
    }
};

// Bytes the read value takes once it ends in a wide terminator, or 0 when the
// terminator does not fit in `capacity`. `stored` is what the registry wrote.
// Data stored without a terminator (or with an odd byte count) gets one
// written after its last whole character.
uint32_t TerminatedSize(char16_t* data, uint32_t stored, uint32_t capacity) {
    uint32_t characters = stored / sizeof(char16_t);
    if (stored % sizeof(char16_t) == 0 && characters > 0 && data[characters - 1] == 0)
        return stored;
    uint32_t needed = (characters + 1) * sizeof(char16_t);
    if (needed > capacity) return 0;
    data[characters] = 0;
    return needed;
}
}  // namespace

// On failure `*size` is left as it was and `data` holds an empty text when it
// has room for one. Values of any type are terminated the same way; a type
// other than REG_SZ is reported as QD_REG_OTHER.
QDStatus QDRegistryGetValue(uint32_t root, const char16_t* key, const char16_t* name,
                            uint32_t* type, char16_t* data, uint32_t* size) {
    HKEY rootKey = RootKey(root);
    if (!rootKey || !key || !type || !data || !size) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    uint32_t capacity = *size;
    OpenKey open;
    LONG error = RegOpenKeyExW(rootKey, AsWide(key), 0, KEY_QUERY_VALUE | kProductView, &open.key);
    DWORD valueType = REG_NONE;
    DWORD stored = capacity;
    if (error == ERROR_SUCCESS)
        error = RegQueryValueExW(open.key, AsWide(name), nullptr, &valueType,
                                 reinterpret_cast<BYTE*>(data), &stored);
    if (error == ERROR_SUCCESS) {
        uint32_t terminated = TerminatedSize(data, stored, capacity);
        if (terminated != 0) {
            *type = valueType == REG_SZ ? QD_REG_STRING : QD_REG_OTHER;
            *size = terminated;
            return QD_OK;
        }
        error = ERROR_MORE_DATA;
    }
    if (capacity >= sizeof(char16_t)) data[0] = 0;
    return QDStatusFromWin32(error);
}

// Only strings are written; `size` bytes of `data` are stored as they are.
QDStatus QDRegistrySetValue(uint32_t root, const char16_t* key, const char16_t* name,
                            uint32_t type, const char16_t* data, uint32_t size) {
    HKEY rootKey = RootKey(root);
    if (!rootKey || !key || type != QD_REG_STRING || (!data && size != 0))
        return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    OpenKey open;
    LONG error = RegCreateKeyExW(rootKey, AsWide(key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE | kProductView, nullptr, &open.key, nullptr);
    if (error != ERROR_SUCCESS) return QDStatusFromWin32(error);
    error = RegSetValueExW(open.key, AsWide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                           size);
    return QDStatusFromWin32(error);
}

QDStatus QDRegistryDeleteValue(uint32_t root, const char16_t* key, const char16_t* name) {
    HKEY rootKey = RootKey(root);
    if (!rootKey || !key) return QDStatusFromWin32(ERROR_INVALID_PARAMETER);
    OpenKey open;
    LONG error = RegOpenKeyExW(rootKey, AsWide(key), 0, KEY_SET_VALUE | kProductView, &open.key);
    if (error == ERROR_SUCCESS) error = RegDeleteValueW(open.key, AsWide(name));
    return error == ERROR_FILE_NOT_FOUND ? QD_OK : QDStatusFromWin32(error);
}
