// Where the product is installed: values under the install-information keys.
#ifndef ZURUREDU_INSTALL_INFO_H
#define ZURUREDU_INSTALL_INFO_H

#include <cstdint>

// Kind selectors: 0 Client, 1 Workgroup, 2 Server, 10 all three, 20 Workgroup
// and Server.
constexpr uint32_t kAllInstallKinds = 10;

// The key a value was found under.
struct InstallValueOrigin {
    uint32_t root;        // QD_ROOT_USER or QD_ROOT_MACHINE
    const char16_t* key;  // the kind's key path
};

// The first value found, kind by kind in the selector's order and the user
// root before the machine root. `*length` in: capacity of `buffer` in bytes;
// out: bytes stored. 0 (with `*origin`, when not null, naming the key) or
// QD_E_FAIL; an unknown selector fails without touching anything.
uint32_t FindInstallValue(const char16_t* valueName, uint32_t* length, char16_t* buffer,
                          uint32_t kindSelector, InstallValueOrigin* origin);
uint32_t GetInstallValue(const char16_t* valueName, uint32_t* length, char16_t* buffer,
                         uint32_t kindSelector);
// "InstallData" / "InstallDir", with one trailing path separator removed.
uint32_t GetInstallData(uint32_t* length, char16_t* buffer, uint32_t kindSelector,
                        InstallValueOrigin* origin = nullptr);
uint32_t GetInstallDir(uint32_t* length, char16_t* buffer, uint32_t kindSelector,
                       InstallValueOrigin* origin = nullptr);

#endif  // ZURUREDU_INSTALL_INFO_H
