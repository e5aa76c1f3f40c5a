// The module filter: which modules DConfig.modules admits.
#ifndef ZURUREDU_MODULE_FILTER_H
#define ZURUREDU_MODULE_FILTER_H

#include <cstdint>

#include "trace/dconfig.h"
#include "trace/setting_text.h"

// The last list any thread of the process saw, word by word up to its
// terminator, with what it admits at a glance. A host may rewrite
// DConfig.modules at any time, so a call compares the live words with it
// first; most calls are then settled by the module's first byte. Every field
// is read and written with atomic accesses under `sequence` (a sequence lock:
// odd while a thread rewrites the memo). A reader never waits: when the memo
// is being rewritten or does not hold the live list, the list is scanned.
struct ModuleListMemo {
    static constexpr unsigned kWords = sizeof DConfig.modules / sizeof(uint32_t);
    uint32_t sequence;
    uint32_t count;        // words remembered; 0: none (no terminator seen)
    uint32_t lastMask;     // the bytes of the last word up to the terminator
    uint32_t admitsAll;    // a wildcard first entry
    uint32_t initials[8];  // one bit per byte that begins a name an entry may equal
    uint32_t words[kWords];
};
extern ModuleListMemo moduleListMemo;

// DConfig.modules read a word at a time (it starts at a multiple of 4 and
// holds exactly kWords words), with relaxed atomic loads: the gates read it
// without the lock while unload may rewrite it.
using ModuleListWord = uint32_t __attribute__((may_alias));
inline uint32_t LiveModuleListWord(unsigned i) {
    return __atomic_load_n(reinterpret_cast<const ModuleListWord*>(DConfig.modules) + i, __ATOMIC_RELAXED);
}

// Memo fields are read with acquire loads, so the second read of `sequence`
// cannot be answered before them (a plain load on x86).
template <typename T>
inline T MemoLoad(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

// What the memo says of `module`.
enum class MemoAnswer {
    kRefused,   // no entry of the live list begins with the module's first byte
    kAdmitted,  // the live list's first entry is a wildcard
    kScan,      // the memo holds the live list, which must be scanned for the module
    kStale,     // the memo is missing, being rewritten, or not the live list
};

inline MemoAnswer ModuleMemoDecision(const char* module) {
    const ModuleListMemo& memo = moduleListMemo;
    const uint32_t sequence = __atomic_load_n(&memo.sequence, __ATOMIC_ACQUIRE);
    const uint32_t count = MemoLoad(memo.count);
    if (count == 0 || count > ModuleListMemo::kWords) return MemoAnswer::kStale;
    const unsigned last = count - 1;
    uint32_t difference = (LiveModuleListWord(last) & MemoLoad(memo.lastMask)) ^ MemoLoad(memo.words[last]);
    for (unsigned i = 0; i < last; ++i) difference |= LiveModuleListWord(i) ^ MemoLoad(memo.words[i]);
    const unsigned char first = module ? static_cast<unsigned char>(*module) : 0;
    const uint32_t admitsAll = MemoLoad(memo.admitsAll);
    const uint32_t initials = MemoLoad(memo.initials[first >> 5]);
    if ((sequence & 1) != 0 || __atomic_load_n(&memo.sequence, __ATOMIC_RELAXED) != sequence) return MemoAnswer::kStale;
    if (difference != 0) return MemoAnswer::kStale;
    if (admitsAll) return MemoAnswer::kAdmitted;
    return (initials >> (first & 31) & 1) != 0 ? MemoAnswer::kScan : MemoAnswer::kRefused;
}

// Remembers the live list (unless another thread is rewriting the memo) and
// scans it. For a call that found the memo stale.
bool ScanModuleList(const char* module);

// Forgets the memo and who was writing it (the child of a fork, where that
// thread does not exist: otherwise every call there would scan the list).
void ForgetModuleListMemo();

// Splits DConfig.modules at runs of " ,\t\n". True when the first entry starts
// with '*' or is "all" (any case), or when an entry equals `module` ignoring
// case. An empty list admits nothing; a null module is taken as "".
inline bool TraceModulePasses(const char* module) {
    switch (ModuleMemoDecision(module)) {
        case MemoAnswer::kRefused: return false;
        case MemoAnswer::kAdmitted: return true;
        case MemoAnswer::kScan: return ModuleListAdmits(DConfig.modules, module);  // no shared write
        case MemoAnswer::kStale: break;
    }
    return ScanModuleList(module);
}

#endif  // ZURUREDU_MODULE_FILTER_H
