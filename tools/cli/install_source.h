// Which install-information key a value comes from, for the tool's reports.
#ifndef ZURUREDU_CLI_INSTALL_SOURCE_H
#define ZURUREDU_CLI_INSTALL_SOURCE_H

#include <string>

#include "settings/install_info.h"

// "InstallData in HKEY_LOCAL_MACHINE\SOFTWARE\Kolvane\Vesk\InstallInfo\Client".
std::string DescribeInstallOrigin(const char16_t* valueName, const InstallValueOrigin& origin);

#endif  // ZURUREDU_CLI_INSTALL_SOURCE_H
