// Picture effects precomputed as up to eight full-screen frames in "anmbuf"
// and played back as flip-books: a mosaic that coarsens in steps and a
// random scatter that dissolves the scene. Building and playing are separate,
// so a script can build once and play several times or show one frame as a
// still; the effect state tells a restored scene what to rebuild.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

// What was built and shown last.
extern s32 EffectMosaicCell;     // cell of the last mosaic build, 0 after a scatter build
extern s32 EffectScatterRadius;  // radius of the last scatter build, 0 after a mosaic build
extern s32 EffectScatterSeries;  // 1 for the four-frame scatter series
extern s32 EffectSequenceDone;   // 1 once the sequences have played
extern s32 EffectFrameShown;     // the frame left on screen + 1, 0 for none

constexpr s32 kEffectFrames = 8;
constexpr s32 kEffectFrameHeight = 600;
// Delays are counted in units of 16 ms.
constexpr s32 kEffectDelayUnitMs = 16;
// The scatter's generator gives 0-32767, so 2r + 1 must stay within it.
constexpr s32 kMaxScatterRadius = 16383;

// Frame k of "anmbuf" (rows 600 k to 600 k + 599 from the top) as an image
// over the surface's pixels; no pixels for a frame outside 0-7 or the
// surface.
Image EffectFrame(s32 k);

// Pumps once, then sleeps until more than 16 n ms have passed since.
void WaitEffectDelay(platform::Hwnd hwnd, s32 n);

// Group 0: frames 0 and 1 with cells a and 2a; 1: frames 2 and 3 with 3a and
// 4a; 2: frames 4 to 7 with 5a to 8a. Returns 0.
s32 BuildMosaicFrames(platform::Hwnd hwnd, s32 surface, s32 cell, s32 group);
// Every pixel becomes the sample near the middle of its cell, cells aligned
// to the picture's bottom-left corner; samples stay inside the picture.
void RenderMosaicFrame(const Image& source, const Image& destination, s32 width, s32 height, s32 cell);
// Up to three flip-book sequences; a delay of 0 leaves its sequence out.
void PlayFrameSequences(platform::Hwnd hwnd, s32 surface, s32 delay_a, s32 delay_b, s32 delay_c);
// Frame 0 the scattered scene; or, as a series, frame 0 the scene and frames
// 1 to 3 each the one before scattered with radii a, 2a, 3a.
s32 BuildScatterFrames(platform::Hwnd hwnd, s32 surface, s32 radius, s32 series);
void RenderScatterFrame(const Image& source, const Image& destination, s32 width, s32 height, s32 radius);
// In-place smoothing of everything but the outermost rows and columns.
void SmoothFrame(const Image& source, const Image& destination, s32 width, s32 height);
// Mode 0: frame `frame` as a still; 1: frames 3 to 0; others: 0 to 3.
void PlayEffectFrames(platform::Hwnd hwnd, s32 surface, s32 delay, s32 mode, s32 frame);

// Every value above back to its start (tests).
void ResetFrameEffectsState();

}  // namespace velmora
