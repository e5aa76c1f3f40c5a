/*
 * Counts references for the class library's objects and keeps a separate total of the objects
 * alive. Both constructors raise that total and the destructor lowers it, independent of how many
 * references an object has.
 */
#include "classlib/qd_object.h"

#include "classlib/object_internal.h"
#include "classlib/qd_string.h"

namespace qd {

namespace {
std::atomic<int64_t> liveObjects{0};
}  // namespace

ComObject::ComObject() { liveObjects.fetch_add(1, std::memory_order_relaxed); }

ComObject::ComObject(const ComObject&) : IQDUnknown() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

ComObject::~ComObject() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }

void ComObject::AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }

void ComObject::Release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by other threads that released earlier visible before
    // the delete.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

String Object::toString() const { return String(); }

namespace internal {
int64_t LiveObjectCount() { return liveObjects.load(std::memory_order_relaxed); }
}  // namespace internal

}  // namespace qd
