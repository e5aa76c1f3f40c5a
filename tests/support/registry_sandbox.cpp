/*
 * Gives a test its own registry values and converts between narrow strings and the UTF-16 registry
 * calls. The constructor points QD_REGISTRY_DIR at the store before it clears the known values and
 * sets the event log directory. The destructor clears them while the variable still names that
 * store, and only then restores the earlier one; the other way round it would wipe the values of
 * an enclosing sandbox.
 */
#include "registry_sandbox.h"

#include <cstdlib>
#include <vector>

#include "platform/qd_platform.h"

const char kSettingsKey[] = "Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";
const char kClientInstallKey[] = "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client";
const char kEventLogKey[] = "SOFTWARE\\Kolvane\\Vesk\\Event Log";

namespace {
std::u16string Wide(const std::string& text) {
    // The size is passed in bytes: "abc" gets 8 units, announced as 16 bytes. The buffer starts
    // zeroed, so it reads as an empty string if nothing is written.
    std::vector<char16_t> buf(text.size() * 2 + 2);
    QDAnsiToUnicode(buf.data(), text.c_str(), static_cast<uint32_t>(buf.size() * 2));
    return buf.data();
}

const char* const kSettingNames[] = {"Trace with OutputDebugString", "Trace Level", "Trace Modules",
                                     "Trace Append", "Trace Directory", "Trace Buffer Length"};
const char* const kInstallKeys[] = {"SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client",
                                    "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Workgroup",
                                    "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server"};
}  // namespace

RegistrySandbox::RegistrySandbox() {
    const char* previous = std::getenv("QD_REGISTRY_DIR");
    // An unset variable is kept as an empty string, which the POSIX SetTestEnv turns back into an
    // unset one.
    previousStoreDir_ = previous ? previous : "";
    SetTestEnv("QD_REGISTRY_DIR", store_.path());
    RemoveEverything();
    Set(4, kEventLogKey, "EventLogDirectory", logDir());
}

RegistrySandbox::~RegistrySandbox() {
    RemoveEverything();
    SetTestEnv("QD_REGISTRY_DIR", previousStoreDir_);
}

void RegistrySandbox::RemoveEverything() {
    for (const char* name : kSettingNames) Remove(4, kSettingsKey, name);
    for (const char* key : kInstallKeys) {
        // Install values are cleared under both roots, while the settings and the event log use
        // only root 4, the machine root.
        for (unsigned root : {1u, 4u}) {
            Remove(root, key, "InstallData");
            Remove(root, key, "InstallDir");
        }
    }
    Remove(4, kEventLogKey, "EventLogDirectory");
}

bool RegistrySandbox::Set(unsigned root, const std::string& key, const std::string& name,
                          const std::string& value) {
    std::u16string data = Wide(value);
    // The byte count includes the terminator: "abc" is stored as 3 * 2 + 2 = 8 bytes.
    return QDRegistrySetValue(root, Wide(key).c_str(), Wide(name).c_str(), QD_REG_STRING,
                              data.c_str(), static_cast<uint32_t>(data.size() * 2 + 2)) == 0;
}

std::optional<std::string> RegistrySandbox::Get(unsigned root, const std::string& key,
                                                const std::string& name) {
    std::vector<char16_t> data(4096);
    // On the way in, size is the capacity in bytes: 4096 units make 8192.
    uint32_t size = static_cast<uint32_t>(data.size() * 2);
    uint32_t type = 0;
    if (QDRegistryGetValue(root, Wide(key).c_str(), Wide(name).c_str(), &type, data.data(), &size) != 0) {
        return std::nullopt;
    }
    // A UTF-16 unit needs at most three bytes in UTF-8, as a surrogate pair takes four for its two
    // units.
    std::vector<char> narrow(data.size() * 3 + 1);
    QDUnicodeToAnsi(narrow.data(), data.data(), static_cast<uint32_t>(narrow.size()));
    return std::string(narrow.data());
}

void RegistrySandbox::Remove(unsigned root, const std::string& key, const std::string& name) {
    QDRegistryDeleteValue(root, Wide(key).c_str(), Wide(name).c_str());
}
