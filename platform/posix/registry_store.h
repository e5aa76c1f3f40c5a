// The registry store as the tool reports on it: where a root's file is and
// why it cannot be used, by the same rules the store's calls follow.
#ifndef QD_REGISTRY_STORE_H
#define QD_REGISTRY_STORE_H

#include <cstdint>
#include <string>

#include "platform/qd_platform.h"

namespace qdreg {

// The environment variable that names a store directory of one's own.
constexpr char kStoreDirectoryVariable[] = "QD_REGISTRY_DIR";

// What the store makes of that variable: unset or empty, taken as the
// directory of both roots' files, or ignored (not an absolute path).
enum class StoreDirectoryUse { kNotSet, kTaken, kIgnored };
// `value` receives the variable's text ("" when unset).
StoreDirectoryUse StoreDirectoryVariable(std::string& value);

// The store file of `root` (QD_ROOT_MACHINE or QD_ROOT_USER); a failure when
// its directory cannot be found (no home directory for the user root).
QDStatus StoreFile(uint32_t root, std::string& file);

// Why the store file of `root` cannot be read or parsed, in words: "line 3:
// ..." for a line that cannot be parsed. "" when it can be read (an absent
// file is an empty store).
std::string StoreProblem(uint32_t root);

}  // namespace qdreg

#endif  // QD_REGISTRY_STORE_H
