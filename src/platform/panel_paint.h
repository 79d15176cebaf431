// Painting the panels the platform core draws itself (the menu strip and
// popups, dialogs): a picture in memory, the window system's colours, and
// text in the gothic face through the glyph source. "&x" in a text shows x
// underlined, "&&" one "&".
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::platform {

constexpr u32 kPanelFace = 0xFFF0F0F0u;
constexpr u32 kPanelText = 0xFF000000u;
constexpr u32 kPanelGreyText = 0xFF8C8C8Cu;
constexpr u32 kPanelHighlight = 0xFF316AC5u;
constexpr u32 kPanelHighlightText = 0xFFFFFFFFu;
constexpr u32 kPanelShadow = 0xFF808080u;
constexpr u32 kPanelLight = 0xFFFFFFFFu;
constexpr u32 kPanelDarkShadow = 0xFF404040u;
constexpr u32 kPanelWindow = 0xFFFFFFFFu;
// The pixel height of the panel font.
constexpr s32 kPanelFontHeight = 12;

// A picture being painted: rows top-down, 0xFFRRGGBB, every write clipped.
struct PanelCanvas {
    s32 width = 0;
    s32 height = 0;
    std::vector<u32> pixels;
    PanelCanvas() = default;
    PanelCanvas(s32 w, s32 h, u32 colour);
    void Fill(Rect r, u32 colour);
    void Set(s32 x, s32 y, u32 colour);
    // A one-pixel frame: `top_left` on the top and left edges, `bottom_right` on the others.
    void Frame(Rect r, u32 top_left, u32 bottom_right);
};

// The characters of a text as drawn, and which one carries the underline.
struct PanelGlyphs {
    std::vector<u32> codes;  // a byte, or lead * 256 + trail
    s32 mnemonic_index = -1;
};
PanelGlyphs ShapePanelText(const std::string& text_sjis);
// The pen advance of one character code.
s32 PanelAdvance(u32 code);
s32 PanelTextWidth(const std::string& text_sjis);
// Draws the text with its top at `top`, the mnemonic underlined.
void DrawPanelText(PanelCanvas* c, s32 x, s32 top, const std::string& text_sjis, u32 colour);
// The same, without reading "&" (typed text).
void DrawPanelCodes(PanelCanvas* c, s32 x, s32 top, const std::vector<u32>& codes, u32 colour);
// The character codes of a CP932 text as it stands.
std::vector<u32> PanelCodes(const std::string& text_sjis);

// Forgets the panel font (tests, and a change of glyph source).
void ResetPanelFont();

}  // namespace velmora::platform
