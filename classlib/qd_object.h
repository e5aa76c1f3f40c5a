// Counted objects of the class library: the reference-counting base, the
// object base with its text form, and the library's exception.
#ifndef QD_CLASSLIB_OBJECT_H
#define QD_CLASSLIB_OBJECT_H

#include <atomic>
#include <cstdint>
#include <exception>

#include "platform/qd_platform.h"

namespace qd {

class String;

// The counting operations every interface of the library carries. Objects are
// freed by their last Release, never deleted through an interface pointer.
class IQDUnknown {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IQDUnknown() = default;
};

// Reference counting: a new object has no reference; the Release that drops
// the last one deletes it. A copy starts with no references of its own.
class ComObject : public IQDUnknown {
public:
    void AddRef() override;
    void Release() override;
    virtual ~ComObject();

protected:
    ComObject();
    ComObject(const ComObject& other);
    ComObject& operator=(const ComObject&) { return *this; }

private:
    std::atomic<int32_t> references_{0};
};

// Base of the library's classes: a counted object with a text form.
class Object : public ComObject {
public:
    // The object's text; an empty text unless a class says otherwise.
    virtual String toString() const;
};

// Raised by the library's operations; carries a layer status and a fixed text.
class Exception : public std::exception {
public:
    Exception(QDStatus status, const char* message) : status_(status), message_(message) {}
    QDStatus getStatus() const { return status_; }
    const char* what() const noexcept override { return message_; }

private:
    QDStatus status_;
    const char* message_;  // a string literal
};

}  // namespace qd

#endif  // QD_CLASSLIB_OBJECT_H
