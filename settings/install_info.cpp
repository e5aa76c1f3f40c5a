// Install-information lookup: a value under the install kind keys, user root first.
#include "settings/install_info.h"

#include "platform/qd_platform.h"

namespace {
// The position is the kind number that the ranges below use as an index, so reordering these keys
// changes what each selector means.
const char16_t* const kInstallKindKeys[] = {
    u"SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client",
    u"SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Workgroup",
    u"SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server",
};

struct KindRange {
    uint32_t selector;
    int first;
    int last;
};
// Both bounds are inclusive: selector 20 runs from 1 to 2, so it tries Workgroup, then Server, and
// never Client.
const KindRange kKindRanges[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {kAllInstallKinds, 0, 2}, {20, 1, 2}};

const uint32_t kRootsInOrder[] = {QD_ROOT_USER, QD_ROOT_MACHINE};

// One read of the value with a fresh copy of the caller's capacity.
bool ReadInstallValue(uint32_t root, const char16_t* key, const char16_t* valueName,
                      uint32_t* length, char16_t* buffer) {
    // The layer overwrites the size it is given, so `*length` stays the full capacity until a read
    // succeeds and the next key is offered the whole buffer.
    uint32_t working = *length;
    uint32_t type = 0;
    if (QDRegistryGetValue(root, key, valueName, &type, buffer, &working) != 0) return false;
    *length = working;
    return true;
}

// Removes one path separator (a backslash on Windows) before the terminator;
// the length keeps counting it.
uint32_t StripTrailingSeparator(uint32_t status, const uint32_t* length, char16_t* buffer) {
    // The length is in bytes and includes the terminator, so the last character sits at (length -
    // 4) / 2. "C:\" is stored as 8 bytes: index 2 holds the backslash and becomes the terminator,
    // while `*length` stays 8. At 4 bytes or fewer nothing is removed, which keeps a lone
    // separator and stops the unsigned subtraction from wrapping.
    if (status == 0 && *length > 4 && buffer[(*length - 4) / 2] == QD_PATH_SEPARATOR_W) {
        buffer[(*length - 4) / 2] = 0;
    }
    return status;
}
}  // namespace

uint32_t FindInstallValue(const char16_t* valueName, uint32_t* length, char16_t* buffer,
                          uint32_t kindSelector, InstallValueOrigin* origin) {
    for (const KindRange& range : kKindRanges) {
        if (range.selector != kindSelector) continue;
        for (int kind = range.first; kind <= range.last; ++kind) {
            for (uint32_t root : kRootsInOrder) {
                // Any failed read, including a value too long for the buffer, just moves on to the
                // next root or kind. Kind outranks root: Client under the machine root wins over
                // Workgroup under the user root.
                if (!ReadInstallValue(root, kInstallKindKeys[kind], valueName, length, buffer)) continue;
                if (origin) *origin = {root, kInstallKindKeys[kind]};
                return 0;
            }
        }
        return QD_E_FAIL;
    }
    return QD_E_FAIL;
}

uint32_t GetInstallValue(const char16_t* valueName, uint32_t* length, char16_t* buffer,
                         uint32_t kindSelector) {
    return FindInstallValue(valueName, length, buffer, kindSelector, nullptr);
}

uint32_t GetInstallData(uint32_t* length, char16_t* buffer, uint32_t kindSelector, InstallValueOrigin* origin) {
    // The search finishes before the strip starts, and `length` goes in as a pointer, so the strip
    // sees the stored size rather than the capacity.
    return StripTrailingSeparator(FindInstallValue(u"InstallData", length, buffer, kindSelector, origin),
                                  length, buffer);
}

uint32_t GetInstallDir(uint32_t* length, char16_t* buffer, uint32_t kindSelector, InstallValueOrigin* origin) {
    return StripTrailingSeparator(FindInstallValue(u"InstallDir", length, buffer, kindSelector, origin),
                                  length, buffer);
}
