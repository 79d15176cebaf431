// The message-window panels of the three text styles in their five designs,
// drawn as plain framed panels so that a saved picture reads as a text
// window (WriteInterfacePictures packs them).
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "support/png_maker.h"

namespace velmora::testing {

// Panel sizes: style 0 800 x 151, style 1 800 x 240, style 2 800 x 600.
struct PanelSize {
    u32 width;
    u32 height;
};
PanelSize StylePanelSize(s32 style);

// A 32-bit panel picture (PNG file bytes): a translucent dark body with a
// lighter frame; `design` tints it so the designs differ.
std::vector<u8> PanelPng(u32 width, u32 height, s32 design);

// The system-button sheet (pall 40): each button's sprite in the four states
// (normal, hover, on or pressed, disabled) 25 lines apart, every sprite an
// opaque face in a clear margin of kSheetMargin pixels, and the backlog
// thumb (20 x 48) at (0, 100). The face colours by state, and the thumb's.
inline constexpr u32 kSheetFaces[4] = {0xFF506070, 0xFFA0C8F0, 0xFFF0C040, 0xFF383838};
inline constexpr u32 kSheetThumb = 0xFFD8D8E0;
inline constexpr s32 kSheetMargin = 2;
PngPicture SystemButtonSheet();


}  // namespace velmora::testing
