/*
 * Keeps a process-wide list of parsed documents behind one mutex. Keep records a document with the
 * stat fields of its file, and Find hands it out only while path and fields still match. A stale
 * entry stays until the next Keep for its path overwrites it. Documents are shared pointers, so a
 * reader may go on using one that has since been replaced or forgotten.
 */
#include "store_cache.h"

#include <pthread.h>

#include <utility>
#include <vector>

#include "fork_rules.h"

namespace qdstore {
namespace {

struct Entry {
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
    Document document;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The change time also catches an edit that keeps the size and then sets the modification time
// back.
bool Describes(const Entry& entry, const struct stat& info) {
    return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size &&
           SameTime(entry.modified, info.st_mtim) && SameTime(entry.changed, info.st_ctim);
}

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// One entry per store path (machine.reg, user.reg): a handful at most.
std::vector<Entry>* g_entries = nullptr;  // freed at unload (ForgetAll)

}  // namespace

Document Find(const std::string& path, const struct stat& info) {
    Document found;
    pthread_mutex_lock(&g_lock);
    if (g_entries) {
        for (const Entry& entry : *g_entries) {
            if (entry.path == path && Describes(entry, info)) found = entry.document;
        }
    }
    pthread_mutex_unlock(&g_lock);
    return found;
}

void Keep(const std::string& path, const struct stat& info, Document document) {
    Entry entry{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, std::move(document)};
    Document replaced;  // freed after the lock is released
    pthread_mutex_lock(&g_lock);
    // An exception that left this function here would leave the mutex locked for good.
    try {
        if (!g_entries) g_entries = new std::vector<Entry>();
        bool kept = false;
        for (Entry& old : *g_entries) {
            if (old.path != path) continue;
            replaced = std::move(old.document);
            old = std::move(entry);
            kept = true;
        }
        if (!kept) g_entries->push_back(std::move(entry));
    } catch (...) {
        // Without memory the document is simply not kept.
    }
    pthread_mutex_unlock(&g_lock);
}

void ForgetAll() {
    pthread_mutex_lock(&g_lock);
    // The list is detached under the lock and deleted outside it, so other threads never wait for
    // the documents to be freed.
    std::vector<Entry>* entries = g_entries;
    g_entries = nullptr;
    pthread_mutex_unlock(&g_lock);
    delete entries;
}

}  // namespace qdstore

void QDStoreLockCache() { pthread_mutex_lock(&qdstore::g_lock); }
void QDStoreUnlockCache() { pthread_mutex_unlock(&qdstore::g_lock); }
