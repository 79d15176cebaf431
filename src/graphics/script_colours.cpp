#include "graphics/script_colours.h"

namespace velmora {

namespace {

constexpr std::array<u32, kScriptColourCount> kStartColours = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0x00FE00, 0xF0FBFF,
    0xF0CAA6, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0xFFFFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x00FFFF,
    0xFFFFFF, 0xC8C8C8, 0x00FFFF, 0x008080, 0xFFFFFF, 0xFFFFFF, 0xC8C8C8, 0xC8C8C8,
};

// Truncation toward zero, then the byte range (tested first, so that no
// factor can make the conversion overflow).
u32 ToByte(double v) {
    if (!(v > -1.0)) return 0;
    if (v >= 256.0) return 255;
    return static_cast<u32>(static_cast<s32>(v));
}

}  // namespace

std::array<u32, kScriptColourCount> ScriptColourTable = kStartColours;

u32 ScriptColour(s32 index) {
    if (index < 0 || index >= kScriptColourCount) return kNoScriptColour;
    return ScriptColourTable[index];
}

// The JPEG YCbCr equations in doubles; -ffp-contract=off keeps the
// truncated results the same on every machine.
u32 ScaleLuma(u32 colour, double factor) {
    const double r = colour & 0xFF;
    const double g = colour >> 8 & 0xFF;
    const double b = colour >> 16 & 0xFF;
    const double y = (0.587 * g + 0.299 * r + 0.114 * b) * factor;
    const double cb = 0.5 * b - (0.33126 * g + 0.16874 * r);
    const double cr = 0.5 * r - 0.41869 * g - 0.08131 * b;
    const u32 r2 = ToByte(y + 1.402 * cr);
    const u32 g2 = ToByte(y - 0.34414 * cb - 0.71414 * cr);
    const u32 b2 = ToByte(y + 1.772 * cb);
    return b2 << 16 | g2 << 8 | r2;
}

void ResetScriptColours() {
    ScriptColourTable = kStartColours;
}

}  // namespace velmora
