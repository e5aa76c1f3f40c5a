// The last parsed store file of each path, kept by the file's identity, so
// that the reads of one load parse the store once. A writer replaces the file
// (a new inode); a file changed in place shows a new size or new times; either
// way the file is parsed again. Writers never take a document from here: they
// read the file under the store's lock. Thread safe; the fork handler holds
// its lock over a fork (fork_rules.h).
#ifndef QD_STORE_CACHE_H
#define QD_STORE_CACHE_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "registry_file.h"

namespace qdstore {

using Document = std::shared_ptr<const qdreg::RegistryDocument>;

// The document parsed from `path` when `info` (its fstat) is the file it was
// parsed from; null otherwise.
Document Find(const std::string& path, const struct stat& info);
// Keeps `document` as the parse of `path` as `info` describes it.
void Keep(const std::string& path, const struct stat& info, Document document);
// Frees every kept document: the library is being unloaded, and no call of
// its own reads the store any more (first calls have been waited for).
void ForgetAll();

}  // namespace qdstore

#endif  // QD_STORE_CACHE_H
