// The inline gate of the public header: when it calls, what the call writes,
// and that refused calls evaluate no argument.
#include <gtest/gtest.h>

#include <string>

#include "registry_sandbox.h"
#include "saved_dconfig.h"
#include "trace/dconfig.h"
#include "trace_fixture.h"

namespace {

class TraceGateMacro : public TraceFixture {};

TEST_F(TraceGateMacro, CallsOnlyWhenTheLevelPassesTheRecordsLevel) {
    struct Case {
        const char* name;
        int32_t state;
        uint32_t configured, level;
        bool called;
    } cases[] = {
        {"level passes", ZURUREDU_STATE_SET_UP, 10, 10, true},
        {"level above the configured one", ZURUREDU_STATE_SET_UP, 3, 10, false},
        {"configured level none", ZURUREDU_STATE_SET_UP, 0, 0, false},
        {"message level 0 passes when tracing is on", ZURUREDU_STATE_SET_UP, 1, 0, true},
        {"off after unload refuses", ZURUREDU_STATE_OFF, 0, 1, false},
        // The not-loaded marker; with state off the call it lets through does not load.
        {"not-loaded marker admits levels up to it", ZURUREDU_STATE_OFF, kLevelNotLoaded, 99, true},
        {"not-loaded marker refuses levels above it", ZURUREDU_STATE_OFF, kLevelNotLoaded,
         kLevelNotLoaded + 1, false},
        {"the state plays no part", ZURUREDU_STATE_NOT_LOADED, 3, 10, false},
    };
    for (const Case& c : cases) {
        DConfig.state = c.state;
        DConfig.level = c.configured;
        int modules = 0, arguments = 0;
        ZURUREDU_TRACE((++modules, "MOD"), c.level, "%d", ++arguments);
        EXPECT_EQ(modules, c.called ? 1 : 0) << c.name;
        EXPECT_EQ(arguments, c.called ? 1 : 0) << c.name;
    }
}

TEST_F(TraceGateMacro, WritesTheLineDebugMessageWrites) {
    ZURUREDU_TRACE("NETWORK", ZURUREDU_LEVEL_INFO, "sent %d bytes to %s", 512, "db01");
    EXPECT_EQ(Captured(), FixedHeader("NETWORK") + "sent 512 bytes to db01\n");
}

TEST_F(TraceGateMacro, LevelArgumentIsEvaluatedOnce) {
    uint32_t level = ZURUREDU_LEVEL_INFO;
    ZURUREDU_TRACE("MOD", level++, "x");
    EXPECT_EQ(level, ZURUREDU_LEVEL_INFO + 1);
    EXPECT_EQ(Captured(), FixedHeader("MOD") + "x\n");
}

// Before the settings are loaded the gate lets levels up to the not-loaded
// marker through, and the call loads them; a level above the marker is
// refused without loading (documented beside the macro).
TEST(TraceGateMacroFirstCall, LoadsForLevelsUpToTheMarkerOnly) {
    const SavedDConfig saved;
    const struct {
        uint32_t level;
        bool loads;
    } cases[] = {{kLevelNotLoaded + 1, false}, {0xFFFFFFFFu, false}, {kLevelNotLoaded, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        RegistrySandbox sandbox;
        RegistrySandbox::Set(4, kClientInstallKey, "InstallData", sandbox.scratch().path());
        ResetToNotLoaded();
        ZURUREDU_TRACE("MOD", c.level, "first call");
        EXPECT_EQ(DConfig.state != ZURUREDU_STATE_NOT_LOADED, c.loads);
        EXPECT_EQ(RegistrySandbox::GetSetting("Trace Level").has_value(), c.loads) << "the defaults written back";
        ResetToNotLoaded();
    }
}

}  // namespace
