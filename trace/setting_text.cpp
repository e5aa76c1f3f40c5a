#include "trace/setting_text.h"

#include "platform/qd_platform.h"

const TraceLevelName traceLevelNames[] = {
    {"verbose", 99}, {"info", 10}, {"inout", 4}, {"warning", 3},
    {"error", 2},    {"fatal", 1}, {"none", 0},  {nullptr, 0},
};

namespace {
// Character classes for the module filter, which runs on every traced call:
// one table look-up per character instead of a comparison function per entry.
constexpr unsigned char kSeparator = 1;
constexpr unsigned char kEnd = 2;  // the terminator: ends an entry and the list
struct ListTables {
    unsigned char kind[256];  // kSeparator for " ,\t\n", kEnd for 0
    unsigned char fold[256];  // ASCII letters folded to lower case
};
constexpr ListTables MakeListTables() {
    ListTables t{};
    for (int c = 0; c < 256; ++c) {
        t.fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    t.kind[static_cast<unsigned char>(' ')] = kSeparator;
    t.kind[static_cast<unsigned char>(',')] = kSeparator;
    t.kind[static_cast<unsigned char>('\t')] = kSeparator;
    t.kind[static_cast<unsigned char>('\n')] = kSeparator;
    t.kind[0] = kEnd;
    return t;
}
constexpr ListTables kTables = MakeListTables();

inline bool EndsEntry(unsigned char c) { return kTables.kind[c] != 0; }

const unsigned char* SkipSeparators(const unsigned char* p) {
    while (kTables.kind[*p] == kSeparator) ++p;
    return p;
}

// Compares the entry at `p` with `name` ignoring case; moves `p` to the end
// of the entry. True when the whole entry equals the whole name.
bool EntryMatches(const unsigned char*& p, const unsigned char* name) {
    while (!EndsEntry(*p) && kTables.fold[*p] == kTables.fold[*name]) {
        ++p;
        ++name;
    }
    const bool equal = EndsEntry(*p) && *name == 0;
    while (!EndsEntry(*p)) ++p;
    return equal;
}
}  // namespace

bool ModuleListAdmits(const char* list, const char* module) {
    const unsigned char* name = reinterpret_cast<const unsigned char*>(module ? module : "");
    const unsigned char* p = SkipSeparators(reinterpret_cast<const unsigned char*>(list));
    if (*p == 0) return false;
    // Only the first entry is a wildcard: "*..." or "all" in any case.
    if (*p == '*') return true;
    const unsigned char* all = reinterpret_cast<const unsigned char*>("all");
    const unsigned char* first = p;
    if (EntryMatches(first, all)) return true;
    while (*p != 0) {
        if (EntryMatches(p, name)) return true;
        p = SkipSeparators(p);
    }
    return false;
}

uint32_t ParseTraceLevel(const char* text) {
    for (const TraceLevelName* entry = traceLevelNames; entry->name; ++entry) {
        if (QDStrNICmpA(text, entry->name, QDStrLenA(entry->name)) == 0) return entry->level;
    }
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (!QDIsDigitA(static_cast<unsigned char>(*p))) return 0;
        if (value <= 99) value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    return value > 99 ? 99 : value;
}

uint32_t ParseBufferLength(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude = 0;
    const uint64_t cap = negative ? 0x80000000ull : 0xFFFFFFFFull;
    for (; QDIsDigitA(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > cap) magnitude = cap;
    }
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

