#include "tools/cli/install_source.h"

#include <vector>

#include "eventlog/install_info.h"
#include "platform/qd_platform.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/wide_text.h"

namespace {
const char* const kInstallKindKeys[] = {
    "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client",
    "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Workgroup",
    "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server",
};

bool Readable(uint32_t root, const char* key, const char16_t* valueName, uint32_t capacity) {
    std::vector<char16_t> buffer(capacity / 2 + 1);
    uint32_t length = capacity;
    uint32_t type = 0;
    return QDRegistryGetValue(root, Wide(key).c_str(), valueName, &type, buffer.data(), &length) == 0;
}
}  // namespace

std::string InstallValueSource(const char16_t* valueName, uint32_t capacity) {
    // Kinds one at a time, in the order of the all-kinds selector; the user
    // root before the machine root, as the lookup reads them.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        std::vector<char16_t> buffer(capacity / 2 + 1);
        uint32_t length = capacity;
        if (GetInstallValue(valueName, &length, buffer.data(), kind) != 0) continue;
        uint32_t root = Readable(QD_ROOT_USER, kInstallKindKeys[kind], valueName, capacity)
                            ? QD_ROOT_USER
                            : QD_ROOT_MACHINE;
        return Narrow(valueName) + " in " + RootedKeyName(root, kInstallKindKeys[kind]);
    }
    return "";
}
