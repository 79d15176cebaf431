// Real sound for tests of the code around it: sound archive 0 and the music
// archive in the game folder hold a ten-second tone at every number below
// 64, and the device is ready on the headless backend.
#pragma once
#include "support/engine_env.h"

namespace velmora::testing {

constexpr s32 kTestSoundCount = 64;
constexpr u32 kTestSoundMs = 10000;

// Points the data folders at the game folder and starts the sound.
bool ReadyTestSounds(const EngineEnv& env);

}  // namespace velmora::testing
