// A registry of the test's own: on Linux a private store directory
// (QD_REGISTRY_DIR, inherited by child processes); on Windows the real
// registry, with every value the library reads removed before and after.
// The event log is pointed into the sandbox so reports stay inside it.
#ifndef ZURUREDU_REGISTRY_SANDBOX_H
#define ZURUREDU_REGISTRY_SANDBOX_H

#include <optional>
#include <string>

#include "test_env.h"

extern const char kSettingsKey[];      // the trace settings key
extern const char kClientInstallKey[]; // install information of the Client kind
extern const char kEventLogKey[];

class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    // A scratch directory that lives as long as the sandbox.
    const ScratchDir& scratch() const { return scratch_; }
    // The event log directory the sandbox configured.
    std::string logDir() const { return scratch_.file("eventlog"); }

    static bool Set(unsigned root, const std::string& key, const std::string& name,
                    const std::string& value);
    static std::optional<std::string> Get(unsigned root, const std::string& key,
                                          const std::string& name);
    static void Remove(unsigned root, const std::string& key, const std::string& name);

    // Shorthands for the trace settings key (machine root).
    static bool SetSetting(const std::string& name, const std::string& value) {
        return Set(4, kSettingsKey, name, value);
    }
    static std::optional<std::string> GetSetting(const std::string& name) {
        return Get(4, kSettingsKey, name);
    }

private:
    void RemoveEverything();
    ScratchDir scratch_;
    ScratchDir store_;
    std::string previousStoreDir_;  // restored when the sandbox goes (sandboxes nest)
};

#endif  // ZURUREDU_REGISTRY_SANDBOX_H
