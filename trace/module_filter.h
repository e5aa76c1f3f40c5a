// The module filter: which modules DConfig.modules admits.
#ifndef ZURUREDU_MODULE_FILTER_H
#define ZURUREDU_MODULE_FILTER_H

// Splits DConfig.modules at runs of " ,\t\n". True when the first entry starts
// with '*' or is "all" (any case), or when an entry equals `module` ignoring
// case. An empty list admits nothing; a null module is taken as "".
bool TraceModulePasses(const char* module);

#endif  // ZURUREDU_MODULE_FILTER_H
