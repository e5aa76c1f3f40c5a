// Test hook of the class library: how many counted objects are alive.
#ifndef QD_CLASSLIB_OBJECT_INTERNAL_H
#define QD_CLASSLIB_OBJECT_INTERNAL_H

#include <cstdint>

namespace qd {
namespace internal {
// Objects constructed and not yet destroyed, in all threads.
int64_t LiveObjectCount();
}  // namespace internal
}  // namespace qd

#endif  // QD_CLASSLIB_OBJECT_INTERNAL_H
