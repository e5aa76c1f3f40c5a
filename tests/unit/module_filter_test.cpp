// The module filter against lists with wildcards, separators and case.
#include <gtest/gtest.h>

#include <cstring>

#include "trace/dconfig.h"
#include "trace/module_filter.h"
#include "trace/setting_text.h"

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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleListAdmits(c.list, c.module), c.admitted)
            << "list [" << c.list << "] module [" << (c.module ? c.module : "(null)") << "]";
    }
}

TEST(ModuleFilter, ReadsDConfigAndLeavesItUnchanged) {
    char saved[sizeof DConfig.modules];
    std::memcpy(saved, DConfig.modules, sizeof saved);
    std::strcpy(DConfig.modules, "NET, DB,AUTH");
    for (int call = 0; call < 3; ++call) {
        EXPECT_TRUE(TraceModulePasses("auth"));
        EXPECT_FALSE(TraceModulePasses("UI"));
    }
    EXPECT_STREQ(DConfig.modules, "NET, DB,AUTH");
    std::memcpy(DConfig.modules, saved, sizeof saved);
}

}  // namespace
