#include "trace/module_filter.h"

#include "trace/dconfig.h"
#include "trace/setting_text.h"

bool TraceModulePasses(const char* module) { return ModuleListAdmits(DConfig.modules, module); }
