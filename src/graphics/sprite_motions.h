// Sprite motions: a sprite is given a target, a speed and a fade, and the
// armed motions then run together in one blocking loop that eases each
// sprite along its curve and redraws only what moved, over a backdrop of
// the background and the sprites below the first moving one.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kMotionSpeeds = 10;
// Milliseconds by speed index.
extern const s32 SpriteMotionDurations[kMotionSpeeds];
// The gap a frame waits for after the last one.
constexpr u32 kMotionFrameGapMs = 10;

// 1 while RunSpriteMotions animates.
extern s32 SpriteMotionRunning;

// Motion classes: how the curve eases.
constexpr s32 kMotionLinear = 0;
constexpr s32 kMotionLeaves = 1;  // slow start
constexpr s32 kMotionStays = 2;   // slow start and end
constexpr s32 kMotionEnters = 3;  // slow end

// Arms the motion of the first sprite with the key: mode 0 to (x, y) (y
// 9999: x is a position preset), mode 1 by (x, y). Returns the sprite's
// index, -1 when no sprite has the key.
s32 SetSpriteMotion(s32 key, s32 mode, s32 x, s32 y, s32 speed, s32 fade);
// Runs every armed motion to its end; 1, or 0 when the backdrop cannot be
// built (the motions stay armed).
s32 RunSpriteMotions(platform::Hwnd hwnd);
// The background and sprites 0 to below-1 into the backdrop; with a live
// background the backdrop stays empty.
s32 PrepareMotionBackdrop(Image* backdrop, s32 below);
// One frame at `now`; 1 when every motion has ended.
s32 RenderMotionFrame(const Image& backdrop, s32 first, u32 start, u32 now, u32 last, s32 skip);
// The sprite's packed position `elapsed` ms into its motion; moves its
// alpha toward the fade's end on every call.
s32 StepSpriteMotion(s32 index, u32 elapsed, s32 skip);
// Progress 0 to 1000 of a motion of class `motion_class` lasting `duration`.
s32 EaseProgress(s32 elapsed, s32 duration, s32 motion_class);
// The packed target, a preset resolved with the sprite's size.
s32 GetSpriteTargetPos(s32 index);

}  // namespace velmora
