/*
 * Words an install value's origin as the value's name, then its root and key.
 */
#include "tools/cli/install_source.h"

#include "tools/cli/registry_values.h"
#include "tools/cli/wide_text.h"

std::string DescribeInstallOrigin(const char16_t* valueName, const InstallValueOrigin& origin) {
    return Narrow(valueName) + " in " + RootedKeyName(origin.root, Narrow(origin.key));
}
