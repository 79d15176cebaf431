// The numbered colours that scripts and the engine name (fade colours, plain
// backgrounds, text colours), and the luma scaling that derives shading
// colours from a text colour. Colours here are 0x00BBGGRR: red in the low
// byte.
#pragma once
#include <array>

#include "base/types.h"

namespace velmora {

constexpr s32 kScriptColourCount = 28;
// What ScriptColour answers for an index outside the table: no colour the
// table can hold has its top byte set.
constexpr u32 kNoScriptColour = 0xFFFFFFFFu;

// Entries 24 to 27 are the speaker and read-text colours, which the text code
// may change while the game runs; the others are fixed.
extern std::array<u32, kScriptColourCount> ScriptColourTable;

// The colour of an index 0-27, kNoScriptColour for any other index.
u32 ScriptColour(s32 index);

// A COLORREF as a 32-bit pixel colour 0xAARRGGBB with the given alpha.
constexpr u32 ColourRefToArgb(u32 colour, u32 alpha) {
    return (alpha & 0xFF) << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The colour with its luma multiplied by `factor` and its chroma kept.
u32 ScaleLuma(u32 colour, double factor);

// Puts entries 24 to 27 back to their start values (tests).
void ResetScriptColours();

}  // namespace velmora
