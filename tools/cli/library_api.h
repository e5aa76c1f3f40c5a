// The library's exports as any host sees them. The portability layer's
// compile flags mark its users as part of the library's build, which would
// declare the exports instead of importing them from the shared library.
#ifndef ZURUREDU_CLI_LIBRARY_API_H
#define ZURUREDU_CLI_LIBRARY_API_H

#undef ZURUREDU_BUILD
#include "zururedu.h"

#endif  // ZURUREDU_CLI_LIBRARY_API_H
