// The module filter: which modules DConfig.modules admits.
#ifndef ZURUREDU_MODULE_FILTER_H
#define ZURUREDU_MODULE_FILTER_H

#include "settings/setting_text.h"
#include "trace/dconfig.h"

// Splits DConfig.modules at runs of " ,\t\n". True when the first entry starts
// with '*' or is "all" (any case), or when an entry equals `module` ignoring
// case. An empty list admits nothing; a null module is taken as "". A host may
// rewrite the list at any time, so every call scans the live list (with
// relaxed atomic loads) and keeps nothing: a call writes no shared memory.
inline bool TraceModulePasses(const char* module) { return ModuleListAdmits(DConfig.modules, module); }

#endif  // ZURUREDU_MODULE_FILTER_H
