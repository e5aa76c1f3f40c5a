// Which install-information key a value comes from, for the tool's reports.
#ifndef ZURUREDU_CLI_INSTALL_SOURCE_H
#define ZURUREDU_CLI_INSTALL_SOURCE_H

#include <cstdint>
#include <string>

// "InstallData in HKEY_LOCAL_MACHINE\SOFTWARE\Kolvane\Vesk\InstallInfo\Client":
// the first key, in the lookup's order, whose read of `valueName` with
// `capacity` bytes succeeds; "" when none does.
std::string InstallValueSource(const char16_t* valueName, uint32_t capacity);

#endif  // ZURUREDU_CLI_INSTALL_SOURCE_H
