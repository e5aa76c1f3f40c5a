// Message bundles of the class library.
#ifndef QD_CLASSLIB_I18N_H
#define QD_CLASSLIB_I18N_H

#include "platform/classlib/qd_reference.h"
#include "platform/classlib/qd_string.h"

namespace qd {
namespace i18n {

// A named bundle of messages. This library ships no message catalogues:
// every bundle is empty and only carries its name.
class StringBundle : public Object {
public:
    // A new bundle named `name`; `locale` (null: the default) does not change
    // what it holds.
    static Reference<StringBundle> getBundle(const String& name, const char16_t* locale);

    String toString() const override { return name_; }

private:
    explicit StringBundle(const String& name) : name_(name) {}

    String name_;
};

}  // namespace i18n
}  // namespace qd

#endif  // QD_CLASSLIB_I18N_H
