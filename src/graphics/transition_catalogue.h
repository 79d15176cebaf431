// The transition entries the scripts, the scene replay and the interface
// call: each picks its duration from a speed table, builds the old and new
// pictures (and for the patterns a time map), runs one frame loop and one
// finisher. Out-entries take the screen to a script colour and leave the
// old scene in "backbuf"; in-entries reveal the scene prepared in
// "backbuf". Speeds are 0-5; anything below counts as 0, above as 5.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kSpeedCount = 6;  // speeds 0-5, in every table
// The count as the sprite effects read it beside PatternSpeedTable.
constexpr s32 kPatternSpeedCount = kSpeedCount;
using SpeedTable = s32[kSpeedCount];
inline constexpr SpeedTable FadeSpeedTable = {100, 200, 400, 800, 1600, 3200};
inline constexpr SpeedTable BlocksSpeedTable = {1500, 2000, 3000, 4500, 6000, 8000};
inline constexpr SpeedTable IrisSpeedTable = {500, 700, 1000, 1500, 2000, 3000};
inline constexpr SpeedTable WipeSpeedTable = {100, 700, 1000, 1500, 2000, 3000};
inline constexpr SpeedTable SoftWipeSpeedTable = {200, 700, 1000, 1500, 2000, 3000};
inline constexpr SpeedTable BlindsSpeedTable = {1200, 1600, 2300, 2900, 3600, 4500};
inline constexpr SpeedTable InterlacedSpeedTable = {4000, 6000, 7000, 8000, 10000, 12000};
inline constexpr SpeedTable PatternSpeedTable = {700, 1000, 1500, 2000, 3000, 4000};
inline constexpr SpeedTable TileSpeedTable = {1000, 1300, 1700, 2300, 3000, 4000};
inline constexpr SpeedTable SpinZoomSpeedTable = {500, 700, 1000, 1500, 2000, 2500};
inline constexpr SpeedTable PushSpeedTable = {1000, 1500, 2000, 2500, 3000, 3500};

// The table's duration in milliseconds for a speed, clamped to 0-5.
constexpr s32 SpeedDuration(const SpeedTable& table, s32 speed) {
    return table[speed < 0 ? 0 : (speed > 5 ? 5 : speed)];
}

// Colour 0 (black) or 15 (white) fades the scene alone, the overlays stay;
// any other colour is a crossfade to it.
void FadeOutToColour(platform::Hwnd hwnd, s32 speed, s32 half, s32 colour);
void CrossfadeOutToColour(platform::Hwnd hwnd, s32 speed, s32 half, s32 colour);
void FadeInScene(platform::Hwnd hwnd, s32 speed, s32 mix);

void BlocksOut(platform::Hwnd hwnd, s32 speed, s32 colour);
void BlocksIn(platform::Hwnd hwnd, s32 speed);
void IrisOut(platform::Hwnd hwnd, s32 speed, Point point, s32 colour);
void IrisIn(platform::Hwnd hwnd, s32 speed, Point point);
void WipeOut(platform::Hwnd hwnd, s32 speed, s32 type, s32 colour);
void WipeIn(platform::Hwnd hwnd, s32 speed, s32 type);
void SoftWipeOut(platform::Hwnd hwnd, s32 speed, s32 type, s32 colour);
void SoftWipeIn(platform::Hwnd hwnd, s32 speed, s32 type);
// The rule picture: a gall picture of the canvas size, 24-bit (or 32-bit,
// read by its colour bytes); bright parts change first. Ids that cannot be
// loaded fall back to lower ones; another size or depth is refused, and the
// prepared scene is then shown without effect.
void RuleImageWipeIn(platform::Hwnd hwnd, s32 speed, s32 picture, s32 invert);
void BlindsOut(platform::Hwnd hwnd, s32 speed, s32 type, s32 colour);
void BlindsIn(platform::Hwnd hwnd, s32 speed, s32 type);
void JaggedWipeOut(platform::Hwnd hwnd, s32 speed, s32 type, s32 colour);
void JaggedWipeIn(platform::Hwnd hwnd, s32 speed, s32 type);
void InterlacedWipeOut(platform::Hwnd hwnd, s32 speed, s32 type, s32 colour);
void InterlacedWipeIn(platform::Hwnd hwnd, s32 speed, s32 type);
void RectangleOut(platform::Hwnd hwnd, s32 speed, Point point, s32 invert, s32 colour);
void RectangleIn(platform::Hwnd hwnd, s32 speed, Point point, s32 invert);
void TilePatternOut(platform::Hwnd hwnd, s32 speed, s32 colour);
void TilePatternIn(platform::Hwnd hwnd, s32 speed);
void SpinAwayOut(platform::Hwnd hwnd, s32 speed, s32 colour);
void SpinAwayIn(platform::Hwnd hwnd, s32 speed);
// Always about the canvas centre; the point is not used.
void ZoomTransitionIn(platform::Hwnd hwnd, s32 speed, Point point, s32 zoom_out, s32 crossfade);
void BlurDissolveOut(platform::Hwnd hwnd, s32 speed, s32 colour);
void BlurDissolveIn(platform::Hwnd hwnd, s32 speed);
// Directions are taken mod 4.
void PushSlideOut(platform::Hwnd hwnd, s32 speed, s32 direction, s32 colour);
void PushSlideIn(platform::Hwnd hwnd, s32 speed, s32 direction);

}  // namespace velmora
