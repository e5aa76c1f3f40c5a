#include "platform/classlib/qd_i18n.h"

namespace qd {
namespace i18n {

Reference<StringBundle> StringBundle::getBundle(const String& name, const char16_t* /*locale*/) {
    return Reference<StringBundle>(new StringBundle(name));
}

}  // namespace i18n
}  // namespace qd
