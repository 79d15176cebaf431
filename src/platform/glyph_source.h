// Fonts and glyph outlines as the text code asks for them: a font is created
// from the usual creation parameters, selected into a device context, and
// read back as its face name, its text metrics and 1-bit glyph bitmaps. The
// handles, the selection and the size-then-fetch protocol of the outline call
// live here; a GlyphSource (FreeType on the real backend, a fake in tests)
// only opens faces and rasterises single glyphs.
#pragma once
#include <vector>

#include "base/types.h"

namespace velmora::platform {

using Hfont = u32;
using Hdc = u32;
constexpr Hfont kNoFont = 0;
constexpr Hdc kNoDc = 0;

constexpr s32 FW_NORMAL = 400;
constexpr u8 SHIFTJIS_CHARSET = 128;
constexpr u8 OUT_TT_ONLY_PRECIS = 7;
constexpr u8 CLIP_DEFAULT_PRECIS = 0;
constexpr u8 ANTIALIASED_QUALITY = 4;
constexpr u8 FIXED_PITCH = 0x01;
constexpr u8 FF_MODERN = 0x30;
constexpr u32 GGO_BITMAP = 1;
constexpr u32 GDI_ERROR = 0xFFFFFFFFu;
constexpr s32 LF_FACESIZE = 32;

// The creation parameters of a font. The face name is CP932.
struct FontParams {
    s32 height = 0;
    s32 width = 0;
    s32 escapement = 0;
    s32 orientation = 0;
    s32 weight = 0;
    u8 italic = 0;
    u8 underline = 0;
    u8 strikeOut = 0;
    u8 charSet = 0;
    u8 outPrecision = 0;
    u8 clipPrecision = 0;
    u8 quality = 0;
    u8 pitchAndFamily = 0;
    char faceName[LF_FACESIZE] = {};
};

// The text metrics of a font (56 bytes). Every field is derived from the
// creation parameters and the face's ascent, so two fonts made alike have
// equal metrics; the glyph cache keys on them.
struct TextMetrics {
    s32 tmHeight = 0;
    s32 tmAscent = 0;
    s32 tmDescent = 0;
    s32 tmInternalLeading = 0;
    s32 tmExternalLeading = 0;
    s32 tmAveCharWidth = 0;
    s32 tmMaxCharWidth = 0;
    s32 tmWeight = 0;
    s32 tmOverhang = 0;
    s32 tmDigitizedAspectX = 0;
    s32 tmDigitizedAspectY = 0;
    u8 tmFirstChar = 0;
    u8 tmLastChar = 0;
    u8 tmDefaultChar = 0;
    u8 tmBreakChar = 0;
    u8 tmItalic = 0;
    u8 tmUnderlined = 0;
    u8 tmStruckOut = 0;
    u8 tmPitchAndFamily = 0;
    u8 tmCharSet = 0;
    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};
static_assert(sizeof(TextMetrics) == 56);

// One glyph: the black box, its top-left corner relative to the pen on the
// baseline (y counts up), and the pen advance.
struct GlyphMetrics {
    u32 gmBlackBoxX = 0;
    u32 gmBlackBoxY = 0;
    Point gmptGlyphOrigin;
    s16 gmCellIncX = 0;
    s16 gmCellIncY = 0;
    friend bool operator==(const GlyphMetrics&, const GlyphMetrics&) = default;
};

// 16.16 fixed point and the 2 x 2 transformation of the outline call.
struct Fixed {
    u16 fract = 0;
    s16 value = 0;
};
struct Mat2 {
    Fixed eM11;
    Fixed eM12;
    Fixed eM21;
    Fixed eM22;
};

// Row size of a 1-bit glyph bitmap: the black-box width in bits rounded up to
// whole 32-bit words.
constexpr u32 GlyphBitmapStride(u32 width) { return (width + 31) / 32 * 4; }

class GlyphSource {
public:
    virtual ~GlyphSource() = default;

    // Opens the face the parameters ask for at their height; returns an id
    // other than 0 and the ascent in pixels (0 < ascent <= height), or 0 when
    // the face cannot be had.
    virtual u32 OpenFont(const FontParams& params, s32* ascent) = 0;
    virtual void CloseFont(u32 font) = 0;
    // The glyph of a character code (a byte, or lead * 256 + trail): fills
    // the metrics and the bitmap, top-down, most significant bit first, rows
    // of GlyphBitmapStride(gmBlackBoxX) bytes; a blank glyph has no bytes.
    // false when the code has no glyph.
    virtual bool Glyph(u32 font, u32 code, GlyphMetrics* metrics, std::vector<u8>* bits) = 0;
};

// The source behind every font. Changing it forgets every font made through
// the old one (their handles then fail). The source is not owned.
void SetGlyphSource(GlyphSource* source);
GlyphSource* CurrentGlyphSource();

// kNoFont when there is no source, the table is full or the face cannot be
// had. The face name is kept exactly as given (at most 31 bytes).
Hfont CreateFont(s32 height, s32 width, s32 escapement, s32 orientation, s32 weight, u32 italic, u32 underline,
                 u32 strikeOut, u32 charSet, u32 outPrecision, u32 clipPrecision, u32 quality, u32 pitchAndFamily,
                 const char* faceName);
bool DeleteFont(Hfont font);
bool IsFont(Hfont font);

// A memory device context: all that the glyph calls read from it is the
// font selected into it.
Hdc CreateMemoryDc();
bool DeleteDc(Hdc dc);
bool IsDc(Hdc dc);
// Returns the font selected before (kNoFont when there was none). kNoFont
// empties the selection; a bad context or font returns kNoFont and changes
// nothing.
Hfont SelectFont(Hdc dc, Hfont font);
Hfont CurrentFont(Hdc dc);

// The selected font's face name, exactly as it was requested, cut to
// size - 1 bytes on a character boundary; returns the bytes written with the
// terminating zero, 0 on failure.
s32 GetTextFace(Hdc dc, s32 size, char* face);
bool GetTextMetrics(Hdc dc, TextMetrics* metrics);
// GGO_BITMAP with the identity matrix only. With no buffer (or size 0)
// returns the bitmap's size in bytes; with a buffer of at least that size
// copies the bitmap and returns its size; GDI_ERROR otherwise.
u32 GetGlyphOutline(Hdc dc, u32 code, u32 format, GlyphMetrics* metrics, u32 bufferSize, void* buffer,
                    const Mat2* matrix);

// Forgets every font and device context and the source (tests).
void ResetGlyphTables();

}  // namespace velmora::platform
