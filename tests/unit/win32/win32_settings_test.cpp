// Trace settings in the real registry that are not strings.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry_sandbox.h"
#include "saved_dconfig.h"
#include "trace/dconfig.h"
#include "trace/settings_loader.h"
#include "trace_fixture.h"

namespace {

// A "Trace Level" made as a REG_DWORD (with regedit, say) counts as missing:
// the load uses "none" and writes it back as a string.
TEST(Win32Settings, NonStringValueCountsAsMissingAndGetsItsDefault) {
    RegistrySandbox sandbox;
    RegistrySandbox::SetSetting("Trace Directory", sandbox.scratch().path() + "\\");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD verbose = 99;
    ASSERT_EQ(RegSetValueExW(key, L"Trace Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&verbose),
                             sizeof verbose),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const SavedDConfig saved;
    ResetToNotLoaded();
    LoadTraceConfig();
    EXPECT_EQ(DConfig.state, ZURUREDU_STATE_SET_UP);
    EXPECT_EQ(DConfig.level, 0u);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Level"), "none");
}

}  // namespace
