// A backend's table of named system calls that tests may replace: each entry
// holds its name, the function in use and the system's own. The backends call
// through it; core code never sees it.
#ifndef QD_CALL_TABLE_H
#define QD_CALL_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstring>

namespace qdcalls {

// The common type of the table's pointers; each is called through its own type.
using Pointer = void (*)();

struct Entry {
    template <typename Call>
    Entry(const char* callName, Call call)
        : name(callName), current(reinterpret_cast<Pointer>(call)), original(reinterpret_cast<Pointer>(call)) {}
    const char* name;
    std::atomic<Pointer> current;  // read relaxed: tests replace it before the calls that meet it
    Pointer original;
};

// The function in use for entry `index`, as its own type.
template <typename Call, size_t N>
Call Current(Entry (&table)[N], size_t index) {
    return reinterpret_cast<Call>(table[index].current.load(std::memory_order_relaxed));
}

// Puts `replacement` in place of the call named `name`; null restores the
// system's. Returns the function used until now, or null for an unknown name.
template <size_t N>
Pointer Replace(Entry (&table)[N], const char* name, Pointer replacement) {
    for (Entry& entry : table) {
        if (std::strcmp(entry.name, name) == 0) return entry.current.exchange(replacement ? replacement : entry.original);
    }
    return nullptr;
}

}  // namespace qdcalls

#endif  // QD_CALL_TABLE_H
