// Where the product is installed: values under the install-information keys.
#ifndef ZURUREDU_INSTALL_INFO_H
#define ZURUREDU_INSTALL_INFO_H

#include <cstdint>

// Kind selectors: 0 Client, 1 Workgroup, 2 Server, 10 all three, 20 Workgroup
// and Server. `*length` in: capacity of `buffer` in bytes; out: bytes stored.
// 0 or QD_E_FAIL; an unknown selector fails without touching anything.
uint32_t GetInstallValue(const char16_t* valueName, uint32_t* length, char16_t* buffer,
                         uint32_t kindSelector);
// "InstallData" / "InstallDir", with one trailing backslash removed.
uint32_t GetInstallData(uint32_t* length, char16_t* buffer, uint32_t kindSelector);
uint32_t GetInstallDir(uint32_t* length, char16_t* buffer, uint32_t kindSelector);

#endif  // ZURUREDU_INSTALL_INFO_H
