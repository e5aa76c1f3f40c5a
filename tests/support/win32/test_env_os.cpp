/*
 * Windows versions of the environment and machine name helpers.
 */
#include <stdlib.h>
#include <windows.h>

#include "test_env.h"

void SetTestEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());  // an empty value removes the variable
}

std::u16string SystemHostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the capacity with terminator, comes back as the length without it.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return std::u16string();
    return std::u16string(name, name + size);
}
