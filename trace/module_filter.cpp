#include "trace/module_filter.h"

#include "platform/qd_platform.h"
#include "trace/dconfig.h"

namespace {
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

// Case-insensitive equality of the entry [entry, entry + length) and `name`.
bool EntryEquals(const char* entry, size_t length, const char* name) {
    // A shorter name differs within `length`, so name[length] is in bounds.
    return QDStrNICmpA(entry, name, length) == 0 && name[length] == 0;
}
}  // namespace

bool ModuleListAdmits(const char* list, const char* module) {
    const char* name = module ? module : "";
    bool first = true;
    const char* p = list;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        const char* entry = p;
        while (*p && !IsSeparator(*p)) ++p;
        size_t length = static_cast<size_t>(p - entry);
        if (first && (entry[0] == '*' || (length == 3 && QDStrNICmpA(entry, "all", 3) == 0))) {
            return true;
        }
        first = false;
        if (EntryEquals(entry, length, name)) return true;
    }
    return false;
}

bool TraceModulePasses(const char* module) { return ModuleListAdmits(DConfig.modules, module); }
