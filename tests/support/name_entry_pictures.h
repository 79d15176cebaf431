// The name entry's pictures: its background (gall picture 1 for mode 0) and
// its parts sheet (pall picture 41): the eight function buttons in three
// states and the two cell highlights.
#pragma once
#include <string>

#include "base/types.h"
#include "support/png_maker.h"

namespace velmora::testing {

// The background's colour at a point: a pattern, so that a restore from the
// screen copy can be told from a plain fill.
u32 NameBackgroundColour(s32 x, s32 y);
// Button i in state s (0 normal, 1 hovered, 2 pressed): a body of this
// colour with i + 1 light marks, so each button reads apart.
u32 NameButtonColour(s32 state);
constexpr u32 kNameCellHighlight = 0x80FFD040;     // translucent
constexpr u32 kNameReadingHighlight = 0x8040A0FF;  // translucent

PngPicture NameEntryBackground();
PngPicture NameEntrySheet();

// Rewrites gall0.dat and pall0.dat of an engine test folder with the
// interface pictures and the name entry's.
bool WriteNameEntryPictures(const std::string& game_folder);

}  // namespace velmora::testing
