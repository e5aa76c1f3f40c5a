// ModuleListAdmits and the gate on DConfig.modules with any list and any
// module name: the input up to its first null is the list, the rest the name.
// The oracle is the rule written plainly (tests/support/module_list_oracle.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/setting_text.h"
#include "tests/support/module_list_oracle.h"
#include "trace/dconfig.h"
#include "trace/module_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t cut = strnlen(bytes, size);
    const std::string list(bytes, cut);
    const char* rest = cut < size ? bytes + cut + 1 : bytes + size;
    const std::string module(rest, strnlen(rest, static_cast<size_t>(bytes + size - rest)));
    const std::string before = list;
    bool admitted = ModuleListAdmits(list.c_str(), module.c_str());
    if (list != before) std::abort();  // the list is only read
    if (admitted != OracleModuleListAdmits(list, module.c_str())) std::abort();  // the rule, written plainly
    if (ModuleListAdmits(list.c_str(), nullptr) != OracleModuleListAdmits(list, nullptr)) std::abort();
    // A module is admitted by a list that names it first, in any case.
    if (!module.empty() && module.find_first_of(" ,\t\n") == std::string::npos &&
        !ModuleListAdmits((module + "," + list).c_str(), module.c_str())) {
        std::abort();
    }
    // The gate on DConfig.modules, written over the last input's list (whose
    // tail stays behind a shorter list), decides the same.
    if (list.size() < sizeof DConfig.modules) {
        std::memcpy(DConfig.modules, list.c_str(), list.size() + 1);
        if (TraceModulePasses(module.c_str()) != admitted) std::abort();
    }
    return 0;
}
