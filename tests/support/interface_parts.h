// The message-window panels of the three text styles in their five designs,
// drawn as plain framed panels so that a saved picture reads as a text
// window (WriteInterfacePictures packs them).
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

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


}  // namespace velmora::testing
