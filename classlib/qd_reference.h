// A counted reference: holding an object adds one reference to it, dropping
// or overwriting the reference releases that one.
#ifndef QD_CLASSLIB_REFERENCE_H
#define QD_CLASSLIB_REFERENCE_H

#include <utility>

namespace qd {

template <class T>
class Reference {
public:
    Reference() noexcept = default;
    // A new object has a count of zero, so wrapping it here gives it its first reference.
    explicit Reference(T* object) noexcept : object_(object) {
        if (object_) object_->AddRef();
    }
    Reference(const Reference& other) noexcept : Reference(other.object_) {}
    // Allows a conversion wherever U* converts to T*, such as Reference<String> to
    // Reference<Object>; the object gains a reference.
    template <class U>
    Reference(const Reference<U>& other) noexcept : Reference(other.get()) {}
    // Takes over the other's reference, so the count stays as it is and the source ends up empty.
    Reference(Reference&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ~Reference() {
        if (object_) object_->Release();
    }

    // The parameter already holds its own reference and releases the old object when it goes, so
    // assigning a reference to itself cannot free the object.
    Reference& operator=(Reference other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // The empty temporary takes the object and releases it at the end of the statement, when this
    // reference is already null.
    void reset() noexcept { Reference().swap(*this); }
    void swap(Reference& other) noexcept { std::swap(object_, other.object_); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace qd

#endif  // QD_CLASSLIB_REFERENCE_H
