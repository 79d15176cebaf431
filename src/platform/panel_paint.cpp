/*
 * Paints filled rectangles, frames and Shift-JIS text into a picture held in memory. A string is
 * first split into character codes, with or without reading "&" marks; DrawCodes then fetches the
 * one-bit glyph of each code, sets its pixels and moves the pen on. Measuring and drawing both
 * take their step from Advance, so a measured width agrees with the drawn one. The font and its
 * device context sit in one shared record, which EnsureFont fills on demand and ResetPanelFont
 * empties.
 */
#include "platform/panel_paint.h"

#include <algorithm>

#include "base/sjis.h"
#include "platform/glyph_source.h"

namespace velmora::platform {

namespace {

// The gothic face, as the text code names it.
const char* const kPanelFaceName = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

struct PanelFont {
    Hfont font = kNoFont;
    Hdc dc = kNoDc;
    s32 ascent = kPanelFontHeight;
};
PanelFont g_font;

// Makes the font on first use and keeps it for later calls. After a false result callers fall back
// on fixed sizes, and the next call tries again with the device context that is already there.
bool EnsureFont() {
    if (CurrentGlyphSource() == nullptr) return false;
    if (IsFont(g_font.font) && IsDc(g_font.dc)) return true;
    if (!IsDc(g_font.dc)) g_font.dc = CreateMemoryDc();
    g_font.font = CreateFont(kPanelFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, kPanelFaceName);
    if (g_font.font == kNoFont || g_font.dc == kNoDc) return false;
    SelectFont(g_font.dc, g_font.font);
    TextMetrics tm;
    g_font.ascent = GetTextMetrics(g_font.dc, &tm) ? tm.tmAscent : kPanelFontHeight;
    return true;
}

// Half or full width by code size: 0x41 advances 6 pixels, 0x82A0 advances 12.
s32 FallbackAdvance(u32 code) { return code > 0xFF ? kPanelFontHeight : kPanelFontHeight / 2; }

s32 Advance(u32 code, GlyphMetrics* gm, std::vector<u8>* bits) {
    if (!EnsureFont()) return FallbackAdvance(code);
    GlyphMetrics m;
    // Without a buffer the call gives the bitmap size and the metrics. Size 0 is no failure: a
    // space has an advance but no pixels.
    const u32 size = GetGlyphOutline(g_font.dc, code, GGO_BITMAP, &m, 0, nullptr, nullptr);
    if (size == GDI_ERROR) return FallbackAdvance(code);
    if (bits != nullptr) {
        bits->assign(size, 0);
        if (size > 0 && GetGlyphOutline(g_font.dc, code, GGO_BITMAP, &m, size, bits->data(), nullptr) == GDI_ERROR)
            bits->clear();
    }
    if (gm != nullptr) *gm = m;
    return m.gmCellIncX;
}

u32 CodeAt(const char* p, size_t n) {
    const u8 a = static_cast<u8>(p[0]);
    return n == 2 ? (u32{a} << 8) | static_cast<u8>(p[1]) : a;
}

void DrawCodes(PanelCanvas* c, s32 x, s32 top, const std::vector<u32>& codes, s32 underline, u32 colour) {
    const s32 baseline = top + (EnsureFont() ? g_font.ascent : kPanelFontHeight);
    std::vector<u8> bits;
    for (size_t i = 0; i < codes.size(); ++i) {
        GlyphMetrics gm;
        bits.clear();
        const s32 advance = Advance(codes[i], &gm, &bits);
        const u32 stride = GlyphBitmapStride(gm.gmBlackBoxX);
        if (!bits.empty() && bits.size() >= static_cast<size_t>(stride) * gm.gmBlackBoxY) {
            const s32 gx = x + gm.gmptGlyphOrigin.x, gy = baseline - gm.gmptGlyphOrigin.y;
            for (u32 row = 0; row < gm.gmBlackBoxY; ++row) {
                for (u32 col = 0; col < gm.gmBlackBoxX; ++col) {
                    // Leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20.
                    if (bits[row * stride + col / 8] & (0x80 >> (col % 8)))
                        c->Set(gx + static_cast<s32>(col), gy + static_cast<s32>(row), colour);
                }
            }
        }
        if (static_cast<s32>(i) == underline) {
            for (s32 u = 0; u < advance; ++u) c->Set(x + u, baseline + 1, colour);
        }
        x += advance;
    }
}

}  // namespace

PanelCanvas::PanelCanvas(s32 w, s32 h, u32 colour)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, colour) {}

void PanelCanvas::Fill(Rect r, u32 colour) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    for (s32 y = r.top; y < r.bottom; ++y) {
        // A rectangle wholly to the right of the canvas ends up with right below left after
        // clipping, and std::fill must not get such a range.
        if (r.right > r.left)
            std::fill(pixels.begin() + y * width + r.left, pixels.begin() + y * width + r.right, colour);
    }
}

void PanelCanvas::Set(s32 x, s32 y, u32 colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y * width + x)] = colour;
}

void PanelCanvas::Frame(Rect r, u32 top_left, u32 bottom_right) {
    Fill(Rect{r.left, r.top, r.right, r.top + 1}, top_left);
    Fill(Rect{r.left, r.top, r.left + 1, r.bottom}, top_left);
    // Drawn after the top and left edges, so the top-right and bottom-left corner pixels take
    // `bottom_right`.
    Fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    Fill(Rect{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

PanelGlyphs ShapePanelText(const std::string& text) {
    PanelGlyphs g;
    const char* p = text.c_str();
    while (*p != '\0') {
        // The mark itself is dropped and the character after it is kept, so "A&&&B" gives A, &, B
        // with index 2. Only the first mnemonic counts, and a lone "&" at the end vanishes.
        if (*p == '&') {
            ++p;
            if (*p == '\0') break;
            if (*p != '&' && g.mnemonic_index < 0) g.mnemonic_index = static_cast<s32>(g.codes.size());
        }
        const size_t n = SjisCharLength(p);
        g.codes.push_back(CodeAt(p, n));
        p += n;
    }
    return g;
}

std::vector<u32> PanelCodes(const std::string& text) {
    std::vector<u32> codes;
    const char* p = text.c_str();
    while (*p != '\0') {
        const size_t n = SjisCharLength(p);
        codes.push_back(CodeAt(p, n));
        p += n;
    }
    return codes;
}

s32 PanelAdvance(u32 code) { return Advance(code, nullptr, nullptr); }

s32 PanelTextWidth(const std::string& text) {
    s32 w = 0;
    for (u32 code : ShapePanelText(text).codes) w += Advance(code, nullptr, nullptr);
    return w;
}

void DrawPanelText(PanelCanvas* c, s32 x, s32 top, const std::string& text, u32 colour) {
    const PanelGlyphs g = ShapePanelText(text);
    DrawCodes(c, x, top, g.codes, g.mnemonic_index, colour);
}

void DrawPanelCodes(PanelCanvas* c, s32 x, s32 top, const std::vector<u32>& codes, u32 colour) {
    // Index -1 matches no character, so nothing is underlined.
    DrawCodes(c, x, top, codes, -1, colour);
}

void ResetPanelFont() { g_font = PanelFont{}; }

}  // namespace velmora::platform
