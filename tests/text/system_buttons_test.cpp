// When saving, loading and the settings screen are allowed, and leaving skip
// and auto mode.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_window.h"
#include "media/music.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/stand_ins.h"
#include "script/variables.h"
#include "text/system_buttons.h"

namespace velmora {
namespace {

// Every word the three checks read, in the state where all allow.
void AllAllowed() {
    ScriptPosition.scenario = 5;
    SceneReplayMode = DemoMode = ResumeRerunFlag = SaveBlockedFlag = SystemScreenActive = 0;
    ScriptSaveAllowed = ScriptLoadAllowed = SaveExists = 1;
    VariableWords[247] = 0;
}

TEST(SystemButtons, WhatIsAllowedNow) {
    struct Case {
        const char* what;
        void (*set)();
        s32 save, load, settings;
    };
    const Case cases[] = {
        {"story", [] {}, 1, 1, 1},
        {"title", [] { ScriptPosition.scenario = 0; }, 0, 1, 1},
        {"load screen", [] { ScriptPosition.scenario = 3; }, 0, 1, 1},
        {"settings screen", [] { ScriptPosition.scenario = 4; }, 0, 1, 1},
        {"save screen", [] { ScriptPosition.scenario = 2; }, 1, 1, 1},
        {"scene replay", [] { SceneReplayMode = 1; }, 0, 0, 1},
        {"demo", [] { DemoMode = 1; }, 0, 0, 0},
        {"resume rerun", [] { ResumeRerunFlag = 1; }, 0, 0, 0},
        {"script forbids saving", [] { ScriptSaveAllowed = 0; }, 0, 1, 1},
        {"word 247 bit 13", [] { VariableWords[247] = 1u << 13; }, 0, 1, 1},
        {"word 247 other bits", [] { VariableWords[247] = 0xDFFF; }, 1, 1, 1},
        {"blocked by the replay command", [] { SaveBlockedFlag = 1; }, 0, 1, 1},
        {"no save yet", [] { SaveExists = 0; }, 1, 0, 1},
        {"script forbids loading", [] { ScriptLoadAllowed = 0; }, 1, 0, 1},
        {"a system screen", [] { SystemScreenActive = 1; }, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllAllowed();
        c.set();
        EXPECT_EQ(CanSave(0), c.save);
        EXPECT_EQ(CanSave(1), 0);
        EXPECT_EQ(CanLoad(), c.load);
        EXPECT_EQ(CanOpenSettings(), c.settings);
    }
    AllAllowed();
}

TEST(SystemButtons, LeavingSkipAndAuto) {
    SkipMode = AutoMode = 1;
    CancelRequest = 1;
    CancelSkip();
    EXPECT_EQ(SkipMode, 0);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(CancelRequest, 0);

    // A recorded click wait that is being answered keeps auto mode.
    CancelRequest = 1;
    ClickWaitResult = 1;
    CancelAuto();
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(CancelRequest, 1);
    ClickWaitResult = 0;
    CancelAuto();
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(CancelRequest, 0);

    // With the mode off the request stays.
    CancelRequest = 1;
    CancelSkip();
    CancelAuto();
    EXPECT_EQ(CancelRequest, 1);
    CancelRequest = 0;
}

}  // namespace
}  // namespace velmora
