#include "trace/module_filter.h"

#include <cstring>

#include "trace/setting_text.h"

ModuleListMemo moduleListMemo;

namespace {
uint32_t memoWriter;  // 1 while a thread rewrites the memo

// Release stores: a reader that sees one also sees the odd `sequence` before it.
template <typename T>
void MemoStore(T& field, T value) {
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

// Rewrites the memo with the live list. A thread that finds another one at it
// leaves the memo alone; so does a list without a terminator in the field,
// which the memo cannot hold. Neither case writes shared memory.
void RememberLiveList() {
    uint32_t words[ModuleListMemo::kWords];
    char text[sizeof DConfig.modules];
    unsigned count = 0;
    uint32_t mask = 0;
    while (count < ModuleListMemo::kWords && mask == 0) {
        const unsigned i = count++;
        words[i] = LiveModuleListWord(i);
        char* wordText = text + i * sizeof words[i];
        std::memcpy(wordText, &words[i], sizeof words[i]);
        const void* end = std::memchr(wordText, 0, sizeof words[i]);
        if (!end) continue;
        unsigned char maskBytes[sizeof(uint32_t)] = {};
        std::memset(maskBytes, 0xFF, static_cast<size_t>(static_cast<const char*>(end) - wordText) + 1);
        std::memcpy(&mask, maskBytes, sizeof mask);
        words[i] &= mask;
    }
    if (mask == 0) return;
    if (__atomic_load_n(&memoWriter, __ATOMIC_RELAXED) != 0 ||
        __atomic_exchange_n(&memoWriter, 1u, __ATOMIC_ACQUIRE) != 0) {
        return;
    }
    const ModuleListSummary summary = SummarizeModuleList(text);
    ModuleListMemo& memo = moduleListMemo;
    const uint32_t sequence = MemoLoad(memo.sequence);
    __atomic_store_n(&memo.sequence, sequence + 1, __ATOMIC_RELAXED);
    MemoStore(memo.count, count);
    MemoStore(memo.lastMask, mask);
    MemoStore(memo.admitsAll, static_cast<uint32_t>(summary.admitsAll));
    for (unsigned k = 0; k < 8; ++k) MemoStore(memo.initials[k], summary.initials[k]);
    for (unsigned k = 0; k < count; ++k) MemoStore(memo.words[k], words[k]);
    __atomic_store_n(&memo.sequence, sequence + 2, __ATOMIC_RELEASE);
    __atomic_store_n(&memoWriter, 0u, __ATOMIC_RELEASE);
}
}  // namespace

bool ScanModuleList(const char* module) {
    RememberLiveList();
    return ModuleListAdmits(DConfig.modules, module);
}

void ForgetModuleListMemo() {
    MemoStore(moduleListMemo.count, 0u);
    MemoStore(moduleListMemo.sequence, 0u);
    __atomic_store_n(&memoWriter, 0u, __ATOMIC_RELEASE);
}
