#include "trace/setting_text.h"

#include "platform/qd_platform.h"

const TraceLevelName traceLevelNames[] = {
    {"verbose", 99}, {"info", 10}, {"inout", 4}, {"warning", 3},
    {"error", 2},    {"fatal", 1}, {"none", 0},  {nullptr, 0},
};

namespace {
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

// Case-insensitive equality of the entry [entry, entry + length) and `name`.
bool EntryEquals(const char* entry, size_t length, const char* name) {
    // A shorter name differs within `length`, so name[length] is in bounds.
    return QDStrNICmpA(entry, name, length) == 0 && name[length] == 0;
}
}  // namespace

bool ModuleListAdmits(const char* list, const char* module) {
    const char* name = module ? module : "";
    bool first = true;
    const char* p = list;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        const char* entry = p;
        while (*p && !IsSeparator(*p)) ++p;
        size_t length = static_cast<size_t>(p - entry);
        if (first && (entry[0] == '*' || (length == 3 && QDStrNICmpA(entry, "all", 3) == 0))) {
            return true;
        }
        first = false;
        if (EntryEquals(entry, length, name)) return true;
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

