/*
 * Keeps fixed tables of fonts and memory device contexts and answers face-name, metrics and
 * glyph-bitmap queries from them. A caller sets a source, creates a font, selects it into a
 * context and then asks by context. Each such query goes from context handle to selected font
 * handle to font record, and fails when a link is missing. The GlyphSource is called only to open,
 * close and rasterise; the last glyph is kept, so a size call and the fetch after it rasterise
 * once.
 */
#include "platform/glyph_source.h"

#include <cstring>

#include "base/format.h"

namespace velmora::platform {

namespace {

constexpr s32 kFontSlots = 256;
constexpr s32 kDcSlots = 16;
// Larger fonts are refused: a glyph of this height is already megabytes at
// one bit per pixel, and sizes reach here from script operands.
constexpr s32 kMaxFontHeight = 4096;

struct FontRecord {
    Hfont handle = kNoFont;  // kNoFont: free slot
    // The source's own id for the face, handed back to Glyph and CloseFont. Callers never see it;
    // they hold the handle.
    u32 sourceFont = 0;
    FontParams params;
    TextMetrics metrics;
};

struct DcRecord {
    Hdc handle = kNoDc;
    // A handle and not a pointer, so deleting a font needs no walk over the contexts: the next
    // lookup finds nothing.
    Hfont font = kNoFont;
};

GlyphSource* g_source = nullptr;
FontRecord g_fonts[kFontSlots];
DcRecord g_dcs[kDcSlots];
// Handles are never reused, so a stale one cannot reach a newer font.
u32 g_next_handle = 1;

// The outline call is made twice per glyph (size, then bits); the second
// call is answered from here.
struct LastGlyph {
    // kNoFont matches no live font, so an emptied cache misses on the next call whatever the code
    // is.
    Hfont font = kNoFont;
    u32 code = 0;
    // A failure is remembered too: asking again for the same font and code gives GDI_ERROR without
    // another call to the source.
    bool ok = false;
    GlyphMetrics metrics;
    std::vector<u8> bits;
} g_last;

FontRecord* FindFont(Hfont font) {
    // Free slots carry kNoFont as their handle, so without this test a lookup of kNoFont would
    // return a free slot as a font.
    if (font == kNoFont) return nullptr;
    for (FontRecord& f : g_fonts) {
        if (f.handle == font) return &f;
    }
    return nullptr;
}

DcRecord* FindDc(Hdc dc) {
    if (dc == kNoDc) return nullptr;
    for (DcRecord& d : g_dcs) {
        if (d.handle == dc) return &d;
    }
    return nullptr;
}

FontRecord* SelectedFont(Hdc dc) {
    DcRecord* d = FindDc(dc);
    return d != nullptr ? FindFont(d->font) : nullptr;
}

void ForgetFonts() {
    for (FontRecord& f : g_fonts) f = FontRecord{};
    g_last = LastGlyph{};
}

TextMetrics MakeMetrics(const FontParams& p, s32 ascent) {
    TextMetrics m;
    m.tmHeight = p.height;
    m.tmAscent = ascent;
    m.tmDescent = p.height - ascent;
    // With no width given the average is half the height: height 24 and width 0 give 12.
    m.tmAveCharWidth = p.width > 0 ? p.width : p.height / 2;
    m.tmMaxCharWidth = p.height;
    m.tmWeight = p.weight > 0 ? p.weight : FW_NORMAL;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = p.italic;
    m.tmUnderlined = p.underline;
    m.tmStruckOut = p.strikeOut;
    // Outline font (2) from a TrueType file (4); bit 0 set would mean
    // variable pitch.
    const u8 variable = (p.pitchAndFamily & 0x03) == FIXED_PITCH ? 0 : 1;
    // FF_MODERN with FIXED_PITCH is 0x31 and gives 0x30 | 0x06 | 0 = 0x36; without the fixed-pitch
    // bit the result is 0x37.
    m.tmPitchAndFamily = static_cast<u8>((p.pitchAndFamily & 0xF0) | 0x06 | variable);
    m.tmCharSet = p.charSet;
    return m;
}

bool IsIdentity(const Mat2* m) {
    if (m == nullptr) return true;
    return m->eM11.value == 1 && m->eM11.fract == 0 && m->eM22.value == 1 && m->eM22.fract == 0 &&
           m->eM12.value == 0 && m->eM12.fract == 0 && m->eM21.value == 0 && m->eM21.fract == 0;
}

}  // namespace

void SetGlyphSource(GlyphSource* source) {
    // Setting the same source again keeps its fonts, so this returns before anything is forgotten.
    if (source == g_source) return;
    ForgetFonts();
    // Contexts survive the change with their handles intact; only their selection is emptied.
    for (DcRecord& d : g_dcs) d.font = kNoFont;
    g_source = source;
}

GlyphSource* CurrentGlyphSource() { return g_source; }

Hfont CreateFont(s32 height, s32 width, s32 escapement, s32 orientation, s32 weight, u32 italic, u32 underline,
                 u32 strikeOut, u32 charSet, u32 outPrecision, u32 clipPrecision, u32 quality, u32 pitchAndFamily,
                 const char* faceName) {
    if (g_source == nullptr) return kNoFont;
    if (height < 0) height = -height;
    if (height == 0 || height > kMaxFontHeight) return kNoFont;
    // The slot is looked for before the source is asked, so a full table never opens a face that
    // could not be recorded.
    FontRecord* slot = nullptr;
    for (FontRecord& f : g_fonts) {
        if (f.handle == kNoFont) {
            slot = &f;
            break;
        }
    }
    if (slot == nullptr) return kNoFont;
    FontParams p;
    p.height = height;
    p.width = width;
    p.escapement = escapement;
    p.orientation = orientation;
    p.weight = weight;
    p.italic = static_cast<u8>(italic);
    p.underline = static_cast<u8>(underline);
    p.strikeOut = static_cast<u8>(strikeOut);
    p.charSet = static_cast<u8>(charSet);
    p.outPrecision = static_cast<u8>(outPrecision);
    p.clipPrecision = static_cast<u8>(clipPrecision);
    p.quality = static_cast<u8>(quality);
    p.pitchAndFamily = static_cast<u8>(pitchAndFamily);
    CopyText(p.faceName, sizeof p.faceName, faceName != nullptr ? faceName : "");
    s32 ascent = 0;
    const u32 id = g_source->OpenFont(p, &ascent);
    if (id == 0) return kNoFont;
    // The descent is height minus ascent, so the ascent is held within 1 to height: at height 24 a
    // reported 30 becomes 24 and the descent 0.
    if (ascent <= 0 || ascent > height) ascent = height;
    // The slot is filled only once the face is open, so a failure above leaves it free.
    slot->handle = g_next_handle++;
    if (g_next_handle == kNoFont) g_next_handle = 1;
    slot->sourceFont = id;
    slot->params = p;
    slot->metrics = MakeMetrics(p, ascent);
    return slot->handle;
}

bool DeleteFont(Hfont font) {
    FontRecord* f = FindFont(font);
    if (f == nullptr) return false;
    if (g_source != nullptr) g_source->CloseFont(f->sourceFont);
    if (g_last.font == font) g_last = LastGlyph{};
    *f = FontRecord{};
    return true;
}

bool IsFont(Hfont font) { return FindFont(font) != nullptr; }

Hdc CreateMemoryDc() {
    for (DcRecord& d : g_dcs) {
        if (d.handle == kNoDc) {
            // Contexts draw from the same counter as fonts: if the first font is 1, a context made
            // next is 2.
            d.handle = g_next_handle++;
            if (g_next_handle == kNoDc) g_next_handle = 1;
            d.font = kNoFont;
            return d.handle;
        }
    }
    return kNoDc;
}

bool DeleteDc(Hdc dc) {
    DcRecord* d = FindDc(dc);
    if (d == nullptr) return false;
    *d = DcRecord{};
    return true;
}

bool IsDc(Hdc dc) { return FindDc(dc) != nullptr; }

Hfont SelectFont(Hdc dc, Hfont font) {
    DcRecord* d = FindDc(dc);
    if (d == nullptr || (font != kNoFont && FindFont(font) == nullptr)) return kNoFont;
    // Returned as stored, even if that font has been deleted since; CurrentFont looks the handle
    // up first.
    const Hfont before = d->font;
    d->font = font;
    return before;
}

Hfont CurrentFont(Hdc dc) {
    DcRecord* d = FindDc(dc);
    return d != nullptr && FindFont(d->font) != nullptr ? d->font : kNoFont;
}

s32 GetTextFace(Hdc dc, s32 size, char* face) {
    const FontRecord* f = SelectedFont(dc);
    if (f == nullptr || face == nullptr || size <= 0) return 0;
    return static_cast<s32>(CopyText(face, static_cast<size_t>(size), f->params.faceName)) + 1;
}

bool GetTextMetrics(Hdc dc, TextMetrics* metrics) {
    const FontRecord* f = SelectedFont(dc);
    if (f == nullptr || metrics == nullptr) return false;
    *metrics = f->metrics;
    return true;
}

u32 GetGlyphOutline(Hdc dc, u32 code, u32 format, GlyphMetrics* metrics, u32 bufferSize, void* buffer,
                    const Mat2* matrix) {
    const FontRecord* f = SelectedFont(dc);
    if (f == nullptr || g_source == nullptr || format != GGO_BITMAP || !IsIdentity(matrix)) return GDI_ERROR;
    if (g_last.font != f->handle || g_last.code != code) {
        g_last.font = f->handle;
        g_last.code = code;
        g_last.metrics = GlyphMetrics{};
        g_last.bits.clear();
        g_last.ok = g_source->Glyph(f->sourceFont, code, &g_last.metrics, &g_last.bits);
        // A bitmap that does not match its black box is not handed on.
        const GlyphMetrics& m = g_last.metrics;
        // A box 20 wide and 24 high has rows of 4 bytes and needs 96. The product is taken in 64
        // bits so that a huge box cannot wrap to a small matching size. An empty bitmap passes,
        // since a blank glyph has no bytes.
        const u64 want = u64{GlyphBitmapStride(m.gmBlackBoxX)} * m.gmBlackBoxY;
        if (g_last.ok && !g_last.bits.empty() && g_last.bits.size() != want) g_last.ok = false;
    }
    if (!g_last.ok) return GDI_ERROR;
    // Filled on the size call as well, and even when the buffer then proves too small.
    if (metrics != nullptr) *metrics = g_last.metrics;
    const u32 size = static_cast<u32>(g_last.bits.size());
    if (buffer == nullptr || bufferSize == 0) return size;
    if (bufferSize < size) return GDI_ERROR;
    // An empty vector's data pointer may be null, so a blank glyph skips the copy.
    if (size > 0) std::memcpy(buffer, g_last.bits.data(), size);
    return size;
}

// Goes further than SetGlyphSource(nullptr): the contexts go too and numbering restarts at 1, so a
// handle kept from before the reset can match a new one.
void ResetGlyphTables() {
    ForgetFonts();
    for (DcRecord& d : g_dcs) d = DcRecord{};
    g_source = nullptr;
    g_next_handle = 1;
}

}  // namespace velmora::platform
