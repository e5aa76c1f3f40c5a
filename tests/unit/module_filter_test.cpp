// The module filter against lists with wildcards, separators and case.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "module_list_oracle.h"
#include "saved_dconfig.h"
#include "settings/setting_text.h"
#include "trace/dconfig.h"
#include "trace/module_filter.h"

namespace {

TEST(ModuleFilter, AdmitsByList) {
    struct Case {
        const char* list;
        const char* module;
        bool admitted;
    } cases[] = {
        {"all", "ANY", true},
        {"ALL", "x", true},
        {"aLl, NET", "x", true},
        {"*", "x", true},
        {"*net", "x", true},
        {"  \t*", "x", true},
        {"", "x", false},
        {" ,\t\n ,", "x", false},
        {"NET", "net", true},
        {"net", "NET", true},
        {"NET", "NETWORK", false},
        {"NETWORK", "NET", false},
        {"NET all", "all", true},
        {"NET all", "OTHER", false},
        {"NET all", "NET", true},
        {"NET *", "OTHER", false},
        {"NET *", "*", true},
        {"A, B,C", "C", true},
        {"A, B,C", "B", true},
        {"A, B,C", "D", false},
        {",,A,,", "A", true},
        {"A\nB\tC", "B", true},
        {"A", nullptr, false},
        {"all", nullptr, true},
        {"A", "", false},
        {"allx", "y", false},
        // Only " ,\t\n" separate: other control characters belong to the entry.
        {"A\rB", "B", false},
        {"A\rB", "A\rB", true},
        {"NET\r\n", "NET", false},
        {"\rall", "x", false},
        {"A\vB\fC", "C", false},
        {"A\vB\fC", "a\vb\fc", true},
        {"Z\xC3\xBCrich", "z\xC3\xBCRICH", true},
        {"Z\xC3\xBCrich", "Z\xC3\x9Crich", false},  // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleListAdmits(c.list, c.module), c.admitted)
            << "list [" << c.list << "] module [" << (c.module ? c.module : "(null)") << "]";
        EXPECT_EQ(OracleModuleListAdmits(c.list, c.module), c.admitted) << "the oracle, list [" << c.list << "]";
    }
}

// Random lists and names over an alphabet of separators, near-separators,
// wildcards, letters of "all" in both cases and bytes above 0x7F.
TEST(ModuleFilter, AgreesWithTheRuleOnRandomLists) {
    std::mt19937 random(20261224);
    const char alphabet[] = "aAlLnN*, \t\n\r\v\f;\x80\xC3";
    const auto text = [&](size_t maxLength) {
        std::string t(random() % (maxLength + 1), ' ');
        for (char& c : t) c = alphabet[random() % (sizeof alphabet - 1)];
        return t;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string list = text(12);
        const std::string name = text(4);
        const char* module = round % 16 == 0 ? nullptr : name.c_str();
        ASSERT_EQ(ModuleListAdmits(list.c_str(), module), OracleModuleListAdmits(list, module))
            << "list [" << list << "] module [" << (module ? module : "(null)") << "] round " << round;
    }
}

TEST(ModuleFilter, ReadsDConfigAndLeavesItUnchanged) {
    const SavedDConfig saved;
    std::strcpy(DConfig.modules, "NET, DB,AUTH");
    for (int call = 0; call < 3; ++call) {
        EXPECT_TRUE(TraceModulePasses("auth"));
        EXPECT_FALSE(TraceModulePasses("UI"));
    }
    EXPECT_STREQ(DConfig.modules, "NET, DB,AUTH");
}

// The first calls after a rewrite answer for the new list where calls on the
// old one answered otherwise: a wildcard that is gone, a first byte that no
// entry began with before, a change past the first words, a shorter list
// written over a longer one.
TEST(ModuleFilter, TheCallAfterARewriteAnswersForTheNewList) {
    const SavedDConfig saved;
    const std::string longList = "AA, BB, CC, DD, EE, FF, GG, HH, II, JJ, KK, LL, MM, OO, PP, QQ, RR, YY";
    struct Case {
        const char* name;
        std::string before;
        size_t offset;  // where `written` is copied over the old list, its terminator included
        const char* written;
        const char* module;
        bool admitted;
    } cases[] = {
        {"wildcard gone", "all", 0, "HOST, NETWORK, SQL", "UI", false},
        {"star gone, same length", "*", 0, "U", "NETWORK", false},
        {"one byte of all", "all", 2, "x", "UI", false},
        {"wildcard comes", "HOST, NETWORK, SQL", 0, "*", "UI", true},
        {"new first byte", "HOST, NETWORK, SQL", 0, "UI", "UI", true},
        {"new first byte, longer", "STORAGE, SECURITY,UI", 18, "NETWORK", "network", true},
        {"last entry, past the first words", longList, longList.size() - 2, "ZZ", "ZZ", true},
        {"shorter over longer", "NETWORK, UI", 2, "", "UI", false},
        {"shorter over longer, new first byte", "UI, NETWORK, SQL", 0, "HOST", "HOST", true},
    };
    for (const Case& c : cases) {
        std::memset(DConfig.modules, 0, sizeof DConfig.modules);
        std::strcpy(DConfig.modules, c.before.c_str());
        for (const char* module : {"UI", "NETWORK", "HOST", "ZZ", "all"}) TraceModulePasses(module);
        std::strcpy(DConfig.modules + c.offset, c.written);
        EXPECT_EQ(TraceModulePasses(c.module), c.admitted) << c.name;
        EXPECT_EQ(TraceModulePasses(c.module), c.admitted) << c.name << ", second call";
    }
}

// Threads that keep calling while the list is rewritten between rounds: each
// round, every thread meets the new list at the same moment, and all answers
// are those of the round's list.
TEST(ModuleFilter, ThreadsCallingThroughRewritesAnswerForEachNewList) {
    const SavedDConfig saved;
    const char* const lists[] = {"all", "HOST, NETWORK, SQL", "*", "UI", "network", "", "SQL,\tNETWORK  HOST"};
    const char* const names[] = {"NETWORK", "host", "UI", "SQL", "net", "", nullptr, "x"};
    constexpr int kThreads = 8;
    constexpr int kRounds = 700;
    std::atomic<int> round{-1};
    std::atomic<int> finished{0};
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                while (round.load(std::memory_order_acquire) < r) {
                }
                const char* list = lists[r % (sizeof lists / sizeof *lists)];
                for (int call = 0; call < 64; ++call) {
                    const char* name = names[(call + t) % (sizeof names / sizeof *names)];
                    if (TraceModulePasses(name) != ModuleListAdmits(list, name)) ++wrong[t];
                }
                finished.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    }
    for (int r = 0; r < kRounds; ++r) {
        std::strcpy(DConfig.modules, lists[r % (sizeof lists / sizeof *lists)]);
        round.store(r, std::memory_order_release);
        while (finished.load(std::memory_order_acquire) < (r + 1) * kThreads) {
        }
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// The host may rewrite the list between any two calls (a byte in the middle, a
// shorter text over a longer one, bytes after the terminator), and the filter
// must follow every change.
TEST(ModuleFilter, FollowsEveryRewriteOfTheList) {
    const SavedDConfig saved;
    std::mt19937 random(20261223);
    const char alphabet[] = "aAbBnN*l, \t\n\r";
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto randomText = [&](size_t maxLength) {
        std::string text(pick(maxLength + 1), ' ');
        for (char& c : text) c = alphabet[pick(sizeof alphabet - 1)];
        return text;
    };
    const char* const fixedNames[] = {nullptr, "", "a", "all", "NET", "*"};
    for (int round = 0; round < 200000; ++round) {
        switch (pick(4)) {
            case 0:  // a new list over the old one: its tail stays behind the terminator
                std::strcpy(DConfig.modules, randomText(12).c_str());
                break;
            case 1:  // one byte anywhere in the field, the terminator included
                DConfig.modules[pick(16)] = alphabet[pick(sizeof alphabet)];
                break;
            default:  // the list unchanged
                break;
        }
        DConfig.modules[sizeof DConfig.modules - 1] = 0;
        const std::string name = randomText(4);
        const char* module = pick(8) == 0 ? fixedNames[pick(6)] : name.c_str();
        ASSERT_EQ(TraceModulePasses(module), OracleModuleListAdmits(DConfig.modules, module))
            << "list [" << DConfig.modules << "] module [" << (module ? module : "(null)") << "] round " << round;
    }
}

// After each rewrite several threads start calling at once, and every
// thread's answers are those of the new list.
TEST(ModuleFilter, ThreadsStartingTogetherAfterEachRewriteAnswerForTheNewList) {
    const SavedDConfig saved;
    const char* const lists[] = {"NET, DB,AUTH", "all", "ui", "", "*x", "db net, UI,AUTH2,\tstorage"};
    const char* const names[] = {"NET", "db", "auth", "AUTH2", "ui", "x", "", nullptr, "Storage", "n"};
    constexpr int kThreads = 8;
    for (int round = 0; round < 120; ++round) {
        const char* list = lists[round % (sizeof lists / sizeof *lists)];
        std::strcpy(DConfig.modules, list);
        std::vector<int> wrong(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int call = 0; call < 200; ++call) {
                    const char* name = names[(call + t) % (sizeof names / sizeof *names)];
                    if (TraceModulePasses(name) != ModuleListAdmits(list, name)) ++wrong[t];
                }
            });
        }
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(wrong[t], 0) << "list [" << list << "] thread " << t;
    }
}

}  // namespace
