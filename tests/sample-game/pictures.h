// The colours the sample game's pictures are drawn in, shared by the tool
// that draws them and the end-to-end tests that look for them (0xAARRGGBB).
#pragma once
#include "base/types.h"

namespace velmora::testing {

// Message panels in the five "messwa" designs: translucent bodies, opaque rims.
inline constexpr u32 kSamplePanelBodies[5] = {0xB0182840, 0xB0401820, 0xB0183020, 0xB0303038, 0xB0403018};
inline constexpr u32 kSamplePanelRims[5] = {0xFF6080B0, 0xFFB06070, 0xFF60A070, 0xFF9090A0, 0xFFB09060};
// Choice rows: normal, hover and pressed bands, all opaque, and their rim.
inline constexpr u32 kSampleChoiceBands[3] = {0xFF203858, 0xFF3868A0, 0xFF182838};
inline constexpr u32 kSampleChoiceRim = 0xFFC8D8F0;

// The story's pictures: gall0 entries of the backgrounds, the tall sky that
// pans and the rule picture; the pall0 entry of the sprite; anim00 entry 0.
inline constexpr s32 kSampleHarbourCg = 10;
inline constexpr s32 kSampleDawnCg = 11;
inline constexpr s32 kSampleTallSkyCg = 12;
inline constexpr s32 kSampleRuleCg = 13;
inline constexpr s32 kSampleSprite = 100;
inline constexpr s32 kSampleLampAnim = 0;
// Night harbour: sky above y 400, sea below, the white tower at x 560-600.
inline constexpr u32 kSampleNightSky = 0xFF101838;
inline constexpr u32 kSampleNightSea = 0xFF08204A;
inline constexpr u32 kSampleTower = 0xFFD0D0C0;
// Dawn: sky above y 400, sea below.
inline constexpr u32 kSampleDawnSky = 0xFFE09060;
inline constexpr u32 kSampleDawnSea = 0xFF305070;
// The sprite, 160 x 360 with a clear margin, stands at preset 1.
inline constexpr u32 kSampleCoat = 0xFF604048;
// The lamp's two cells (12 x 12, lit and dark) at (574, 168).
inline constexpr u32 kSampleLampLit = 0xFFF8E080;
inline constexpr u32 kSampleLampDark = 0xFF403820;
inline constexpr s32 kSampleLampX = 574;
inline constexpr s32 kSampleLampY = 168;

// The settings screen: its picture and button sheet (gall0 entries), three
// volume sliders (overall, music, effects; buttons 1-3) one above the other
// and the back button (button 7). The sheet holds the filled and the empty
// slider side by side, and below them the back button's four states.
inline constexpr s32 kSampleSettingsCg = 14;
inline constexpr s32 kSampleSettingsSheet = 15;
inline constexpr u32 kSampleSettingsBack = 0xFF182430;
inline constexpr u32 kSampleSliderFill = 0xFFE0B050;
inline constexpr u32 kSampleSliderTrack = 0xFF405060;
inline constexpr u32 kSampleBackButton[4] = {0xFF506880, 0xFF7090B0, 0xFF304050, 0xFF383838};
inline constexpr s32 kSampleSliderX = 300;
inline constexpr s32 kSampleSliderY[3] = {200, 280, 360};
inline constexpr s32 kSampleSliderW = 300;
inline constexpr s32 kSampleSliderH = 24;
inline constexpr s32 kSampleBackX = 320;
inline constexpr s32 kSampleBackY = 480;
inline constexpr s32 kSampleBackW = 160;
inline constexpr s32 kSampleBackH = 40;

// The title: its picture (the game's name written in the night sky over the
// harbour) and its button sheet (gall0 entries). Buttons 1 and 2
// ("はじめから", "まえがきを読む") stand one below the other, centred; the
// sheet holds each button's row of normal, hover, pressed and disabled
// pictures, each a dark translucent body in a rim that lights with the state.
inline constexpr s32 kSampleTitleCg = 16;
inline constexpr s32 kSampleTitleSheet = 17;
inline constexpr s32 kSampleTitleButtons = 2;
inline constexpr s32 kSampleTitleButtonX = 280;
inline constexpr s32 kSampleTitleButtonY[kSampleTitleButtons] = {400, 464};
inline constexpr s32 kSampleTitleButtonW = 240;
inline constexpr s32 kSampleTitleButtonH = 44;
inline constexpr u32 kSampleTitleRims[4] = {0xFF7088B0, 0xFFF0D890, 0xFFC09850, 0xFF585858};
inline constexpr u32 kSampleTitleBodies[4] = {0xB0101C34, 0xC0283C60, 0xD0101828, 0x90202020};
inline constexpr u32 kSampleTitleSky = 0xFF0A1030;

}  // namespace velmora::testing
