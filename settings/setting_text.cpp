#include "settings/setting_text.h"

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

// The list is read with relaxed atomic loads: the trace path scans
// DConfig.modules without the lock while unload may rewrite it.
inline unsigned char ListByte(const unsigned char* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }

inline bool EndsEntry(unsigned char c) { return kTables.kind[c] != 0; }

// Compares the entry that starts with `c` at `p` with `name` ignoring case,
// stopping at the first difference. True when the whole entry equals the
// whole name; `p` and `c` are left where the comparison stopped.
inline bool EntryMatches(const unsigned char*& p, unsigned char& c, const unsigned char* name) {
    while (!EndsEntry(c) && kTables.fold[c] == kTables.fold[*name]) {
        c = ListByte(++p);
        ++name;
    }
    return EndsEntry(c) && *name == 0;
}

// Skips the separators before the first entry and tells whether the list is
// empty or its first entry is a wildcard ("*..." or "all" in any case: only
// the first entry can be one). `p` and `c` are left at the first entry.
enum class FirstEntry { kNone, kWildcard, kName };
inline FirstEntry ReadFirstEntry(const unsigned char*& p, unsigned char& c) {
    c = ListByte(p);
    while (kTables.kind[c] == kSeparator) c = ListByte(++p);
    if (c == 0) return FirstEntry::kNone;
    if (c == '*') return FirstEntry::kWildcard;
    const unsigned char* first = p;
    unsigned char firstChar = c;
    if (EntryMatches(first, firstChar, reinterpret_cast<const unsigned char*>("all"))) return FirstEntry::kWildcard;
    return FirstEntry::kName;
}
}  // namespace

bool ModuleListAdmits(const char* list, const char* module) {
    const unsigned char* name = reinterpret_cast<const unsigned char*>(module ? module : "");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(list);
    unsigned char c = 0;
    FirstEntry first = ReadFirstEntry(p, c);
    if (first != FirstEntry::kName) return first == FirstEntry::kWildcard;
    while (c != 0) {
        if (EntryMatches(p, c, name)) return true;
        while (!EndsEntry(c)) c = ListByte(++p);
        while (kTables.kind[c] == kSeparator) c = ListByte(++p);
    }
    return false;
}

bool ModuleListAdmitsAll(const char* list) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(list);
    unsigned char c = 0;
    return ReadFirstEntry(p, c) == FirstEntry::kWildcard;
}

bool DebuggerChosen(const char* text) { return QDStrICmpA(text, "yes") == 0; }

bool AppendChosen(const char* text) { return QDStrICmpA(text, "no") != 0; }

bool IsModuleListSeparator(char c) { return kTables.kind[static_cast<unsigned char>(c)] == kSeparator; }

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

