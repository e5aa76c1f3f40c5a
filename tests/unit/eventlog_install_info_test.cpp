// The install-information lookup: which kinds a selector tries, the user root
// before the machine root, and the one trailing separator removed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "eventlog_test_helpers.h"
#include "registry_sandbox.h"
#include "settings/install_info.h"

namespace {

// Root numbers as the registry sandbox takes them. The user root is tried before the machine root
// within one kind.
constexpr uint32_t kUser = 1;
constexpr uint32_t kMachine = 4;
const char kWorkgroupKey[] = "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Workgroup";
const char kServerKey[] = "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server";
const std::string kSep(1, QD_PATH_SEPARATOR);

// One value to place in the sandbox before a lookup; a case may list several, so that they
// compete.
struct Stored {
    uint32_t root;
    const char* key;
    std::string value;  // of "InstallData"
};

constexpr uint32_t kCapacity = 256;  // bytes offered to each lookup

// GetInstallData with a fresh buffer; nullopt when it fails, after checking
// that the failure left the caller's length as it was.
std::optional<std::string> Lookup(uint32_t selector, uint32_t* length = nullptr) {
    // The capacity is in bytes and a character takes two, so the array holds 128 characters.
    char16_t buffer[kCapacity / 2];
    // Goes in as the capacity and comes back as the length in bytes, but only when the lookup
    // succeeds.
    uint32_t bytes = kCapacity;
    if (GetInstallData(&bytes, buffer, selector) != 0) {
        EXPECT_EQ(bytes, kCapacity) << "a failed lookup keeps the capacity";
        return std::nullopt;
    }
    if (length) *length = bytes;
    return Utf8(buffer);
}

// Selector 10 tries Client, Workgroup and Server in that order, 20 only Workgroup and Server, and
// 0, 1 and 2 one kind each; the other selectors tested find nothing. The order of kinds outranks
// that of roots: with Server under the user root and Workgroup under the machine root, selector 10
// returns the Workgroup value.
TEST(EventlogInstallInfo, SelectorsTryTheirKindsUserRootFirst) {
    const struct {
        const char* what;
        std::vector<Stored> stored;
        uint32_t selector;
        std::optional<std::string> found;
    } cases[] = {
        {"both roots: the user's", {{kMachine, kClientInstallKey, "machine"}, {kUser, kClientInstallKey, "user"}}, 10,
         "user"},
        {"machine root only", {{kMachine, kClientInstallKey, "machine"}}, 10, "machine"},
        {"10: Client before Workgroup and Server",
         {{kMachine, kServerKey, "server"}, {kMachine, kWorkgroupKey, "group"}, {kMachine, kClientInstallKey, "client"}},
         10, "client"},
        {"10: Workgroup before Server", {{kUser, kServerKey, "server"}, {kMachine, kWorkgroupKey, "group"}}, 10, "group"},
        {"10: a kind's machine root before the next kind's user root",
         {{kUser, kServerKey, "server"}, {kMachine, kWorkgroupKey, "group"}}, 10, "group"},
        {"10: Server last", {{kMachine, kServerKey, "server"}}, 10, "server"},
        {"20 never reads Client", {{kUser, kClientInstallKey, "client"}, {kMachine, kClientInstallKey, "client"}}, 20,
         std::nullopt},
        {"20: Workgroup, then Server", {{kUser, kClientInstallKey, "client"}, {kMachine, kServerKey, "server"}}, 20,
         "server"},
        {"0: Client only", {{kMachine, kWorkgroupKey, "group"}}, 0, std::nullopt},
        {"1: Workgroup only", {{kMachine, kClientInstallKey, "client"}, {kUser, kWorkgroupKey, "group"}}, 1, "group"},
        {"2: Server only", {{kMachine, kWorkgroupKey, "group"}}, 2, std::nullopt},
        {"3 reads nothing", {{kMachine, kClientInstallKey, "client"}}, 3, std::nullopt},
        {"11 reads nothing", {{kMachine, kClientInstallKey, "client"}}, 11, std::nullopt},
        {"nothing stored", {}, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sandbox for each case keeps the values of one case from answering the lookup of
        // the next.
        RegistrySandbox sandbox;
        for (const Stored& s : c.stored) ASSERT_TRUE(RegistrySandbox::Set(s.root, s.key, "InstallData", s.value));
        // An expected nullopt means that the lookup has to fail, which differs from finding an
        // empty string.
        EXPECT_EQ(Lookup(c.selector), c.found);
    }
}

TEST(EventlogInstallInfo, InstallDirIsItsOwnValue) {
    RegistrySandbox sandbox;
    ASSERT_TRUE(RegistrySandbox::Set(kMachine, kClientInstallKey, "InstallData", "data"));
    // Client comes first for selector 10 but holds only InstallData, so the search for InstallDir
    // has to go on to Server, the last kind. The stored separator shows that this lookup trims as
    // well.
    ASSERT_TRUE(RegistrySandbox::Set(kMachine, kServerKey, "InstallDir", "dir" + kSep));
    char16_t buffer[kCapacity / 2];
    uint32_t bytes = kCapacity;
    ASSERT_EQ(GetInstallDir(&bytes, buffer, 10), 0u);
    EXPECT_EQ(Utf8(buffer), "dir");
}

// One separator of the platform before the terminator goes; the returned
// length still counts it (2 bytes a character, the terminator included).
TEST(EventlogInstallInfo, OneTrailingSeparatorIsRemoved) {
    // At most one separator goes, so a doubled one leaves one behind. A value that is nothing but
    // a separator is 4 bytes with its terminator and stays, as removing it would leave an empty
    // path.
    const struct {
        std::string stored, found;
    } cases[] = {
        {"prog" + kSep + "data" + kSep, "prog" + kSep + "data"},
        {"prog" + kSep + "data", "prog" + kSep + "data"},
        {"data" + kSep + kSep, "data" + kSep},
        {kSep, kSep},  // 4 bytes: kept
        {"a" + kSep, "a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RegistrySandbox sandbox;
        ASSERT_TRUE(RegistrySandbox::Set(kMachine, kClientInstallKey, "InstallData", c.stored));
        uint32_t length = 0;
        EXPECT_EQ(Lookup(10, &length), c.found);
        // The length is that of the stored value, not of the trimmed text: a name of one character
        // plus separator returns "a" but reports 2 * 2 + 2 = 6 bytes. An empty value reports 2,
        // the terminator alone.
        EXPECT_EQ(length, 2 * c.stored.size() + 2);
    }
}

}  // namespace
