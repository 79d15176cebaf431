// Fonts of the text code: the font factory, the glyph anti-aliasing switch
// with its filter weights, the fonts of the message renderer, the text entry
// points of each kind of text, and the macro expansion of displayed script
// text.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/glyph_source.h"

namespace velmora {

// While glyph anti-aliasing is on, fonts are made this many times larger
// and every glyph is reduced to display size.
constexpr s32 kAntialiasScale = 5;

extern s32 GlyphAntialiasOn;
// 5 while anti-aliasing is on, 1 while it is off.
s32 GlyphScale();

// Radial Lanczos-2 weights for offsets -10..+10 supersampled pixels, indexed
// [dy + 10][dx + 10]; filled when anti-aliasing is switched on.
constexpr s32 kLanczosSpan = 21;
extern double LanczosWeights[kLanczosSpan][kLanczosSpan];
void FillLanczosWeights();

// The scale each font was made with, so that a font made before a switch of
// anti-aliasing keeps drawing at its own size. Slots of deleted fonts are
// taken again.
struct TextFontScale {
    platform::Hfont font = platform::kNoFont;
    s32 scale = 0;
};
constexpr s32 kTextFontScaleSlots = 32;
extern TextFontScale TextFontScales[kTextFontScaleSlots];
// The scale `font` was made with; GlyphScale() for a font not made by
// CreateTextFont.
s32 FontScale(platform::Hfont font);

// Message text (also choice rows and name entry), ruby, and the advance of a
// full-width character in the current text window.
extern platform::Hfont MessageFont;
extern platform::Hfont RubyFont;
extern s32 CellAdvance;

// The device context that all glyph work selects its fonts into.
extern platform::Hdc GlyphDc;
platform::Hdc GlyphDeviceContext();

// A font of `size` display pixels in the face (CP932 name) and weight; the
// caller deletes it. kNoFont on failure.
platform::Hfont CreateTextFont(const char* face, s32 weight, s32 size);
// Stores the switch, empties the glyph cache and, when on, fills the weights.
void SetGlyphAntialias(s32 on);
// Deletes MessageFont and RubyFont (engine shutdown).
void DeleteTextFonts();

// The text entry points. Colours are COLORREF (0x00BBGGRR); the point is the
// top-left of the first character cell; each draws with a one-pixel shadow
// below and to the right.
// Message text at CellAdvance, shadow at a fifth of the luma; the dirty
// rectangle is moved onto the screen by the current window's place, except
// in the backlog view and for the wait indicator's image.
Rect DrawMessageText(const Image& target, const char* text, Point at, u32 colour);
// Ruby at half CellAdvance, shadow at three tenths of the luma; moved as above
// except in the backlog view.
Rect DrawRubyText(const Image& target, const char* text, Point at, u32 colour);
void DrawChoiceText(const Image& target, const char* text, Point at, u32 colour);
void DrawMessageBoxText(const Image& target, platform::Hfont font, const char* text, Point at, u32 colour);
void DrawNameEntryText(const Image& target, const char* text, Point at, u32 colour, u32 shadow);
// In a 24-pixel gothic font made for the call; with `present` the drawn
// rectangle is presented at once.
void DrawButtonLabelText(const Image& target, const char* text, Point at, u32 colour, u32 shadow, s32 present);

// Sees every call of the message and ruby entry points before it draws; for
// tests and tools that follow what the renderer does. Null: nobody.
enum class TextEntry : s32 { Message, Ruby };
using TextEntryObserver = void (*)(TextEntry entry, const Image& target, const char* text, Point at, u32 colour);
extern TextEntryObserver TextEntryHook;

// Holds an expansion of ExpandTextMacros, terminator included.
constexpr s32 kMacroBufferSize = 512;
extern char MacroBuffer[kMacroBufferSize];
// The text itself when it holds neither "%" nor "\", else its expansion in
// MacroBuffer (valid until the next expansion), cut on a character boundary
// when it does not fit.
const char* ExpandTextMacros(const char* text);
// The value in full-width digits without leading zeros, terminated; the
// buffer takes at least 11 bytes. Returns the buffer.
char* FormatFullWidthNumber(char* buffer, u16 value);

}  // namespace velmora
