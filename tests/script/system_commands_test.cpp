// Script commands that reach the variable words and the settings.
#include <gtest/gtest.h>

#include "frame/settings.h"
#include "script/variables.h"
#include "script_env.h"

namespace velmora {
namespace {

TEST(SystemCommands, SceneFlagSettingsAndReadMarks) {
    testing::ScriptEnv env;
    Settings.speed = 7;
    ReadLabelBits[7 * 128] = 0xFFFF;  // marks of scenario 7
    env.Install({{0,
                  "label 0\n"
                  "cmd SetSceneFlag, 161\n"
                  "set 30, 0x0007, [249:0x01C0]\n"  // the return kind the flag left
                  "cmd SettingsToVars\n"
                  "set 31, 0x000F, [253:0x00F0]\n"  // speed as the settings screen sees it
                  "set 253, 0x00F0, 4\n"           // and picks 4
                  "cmd VarsToSettings\n"
                  "cmd ClearReadMarks\n"
                  "end\n"}});
    env.Run();
    EXPECT_EQ(GetVarBits(216 + 161 / 16, 1u << (161 % 16)), 1u);
    EXPECT_EQ(VariableWords[30], 3);
    EXPECT_EQ(VariableWords[31], 7);
    EXPECT_EQ(Settings.speed, 4);
    EXPECT_EQ(ReadLabelBits[7 * 128], 0);
}

}  // namespace
}  // namespace velmora
