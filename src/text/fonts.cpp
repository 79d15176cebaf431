/*
 * Draws displayed text and prepares it for drawing. Each text entry point goes through
 * DrawWithFont, which selects a font into one shared device context and leaves the glyphs to
 * DrawGlyphRun; message and ruby text then move the dirty rectangle to its screen position.
 * CreateTextFont records the scale of each font it makes, so FontScale still answers for it after
 * SetGlyphAntialias flips. ExpandTextMacros is separate from the drawing and writes into one
 * shared buffer.
 */
#include "text/fonts.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "base/sjis.h"
#include "frame/engine_state.h"
#include "graphics/script_colours.h"
#include "graphics/transitions.h"
#include "script/variables.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/name_entry.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

s32 GlyphAntialiasOn = 0;
double LanczosWeights[kLanczosSpan][kLanczosSpan];
TextFontScale TextFontScales[kTextFontScaleSlots];
platform::Hfont MessageFont = platform::kNoFont;
platform::Hfont RubyFont = platform::kNoFont;
s32 CellAdvance = 24;
platform::Hdc GlyphDc = platform::kNoDc;
char MacroBuffer[kMacroBufferSize];
TextEntryObserver TextEntryHook = nullptr;

namespace {

constexpr s32 kFixedAdvance = 24;
constexpr s32 kButtonLabelSize = 24;
// Font heights past this are refused before they reach the platform.
constexpr s64 kMaxFontHeight = 1 << 20;

// Divides by t, so t must not be 0; FillLanczosWeights gives the centre its weight of 1 itself.
double Sinc(double t) { return std::sin(std::numbers::pi * t) / (std::numbers::pi * t); }

void RememberFontScale(platform::Hfont font, s32 scale) {
    // A slot whose font is gone is free.
    for (TextFontScale& s : TextFontScales) {
        if (s.font == platform::kNoFont || !platform::IsFont(s.font)) {
            s = TextFontScale{font, scale};
            return;
        }
    }
    // Every slot holds a live font: someone keeps fonts without deleting
    // them. The oldest handle gives way.
    TextFontScale* oldest = &TextFontScales[0];
    // Age is judged by the handle value alone. For the font that loses its slot, FontScale falls
    // back to GlyphScale().
    for (TextFontScale& s : TextFontScales) {
        if (s.font < oldest->font) oldest = &s;
    }
    *oldest = TextFontScale{font, scale};
}

// COLORREF 0x00BBGGRR to the 0x00RRGGBB that the mask drawing takes.
constexpr u32 MaskColour(u32 colour) {
    // Red and blue change places, green stays, and the top byte is dropped: 0x00FF8000 becomes
    // 0x000080FF.
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

Rect DrawWithFont(platform::Hfont font, const Image& target, const char* text, Point at, s32 advance, u32 colour,
                  u32 shadow) {
    Rect dirty;
    MakeEmptyRect(&dirty);
    if (!platform::IsFont(font)) return dirty;
    const platform::Hdc dc = GlyphDeviceContext();
    const platform::Hfont before = platform::SelectFont(dc, font);
    dirty = DrawGlyphRun(dc, target, text, at, advance, MaskColour(colour), MaskColour(shadow),
                         ShadowKind::BelowRight);
    // The old font goes back in because DrawButtonLabelText deletes its font right after this, and
    // GDI fonts must not be deleted while a device context holds them.
    platform::SelectFont(dc, before);
    return dirty;
}

// Moves a dirty rectangle from the text layer onto the screen by the current
// window's place. An empty rectangle stays empty: moving its extreme
// coordinates would wrap into a real one.
Rect MoveByCurrentWindow(Rect r) {
    if (IsEmptyRect(r) || CurrentTextWindow < 0 || CurrentTextWindow >= kTextWindowCount) return r;
    const TextWindow& w = TextWindowTable[CurrentTextWindow];
    return Rect{r.left + w.x, r.top + w.y, r.right + w.x, r.bottom + w.y};
}

// Appends whole characters to MacroBuffer and stops at the first one that
// does not fit, so the result is always terminated and never ends inside a
// character.
class MacroWriter {
public:
    void Put(const char* bytes, size_t length) {
        if (full_) return;
        // The extra 1 keeps room for the terminator. With 510 bytes held, a two-byte character
        // needs 513 and is refused; full_ then also refuses a later single byte that would fit, so
        // no gap appears in the text.
        if (length_ + length + 1 > sizeof MacroBuffer) {
            full_ = true;
            return;
        }
        std::memcpy(MacroBuffer + length_, bytes, length);
        length_ += length;
    }
    void PutByte(char c) { Put(&c, 1); }
    // At most `limit` bytes of text, which need not be terminated within them.
    void PutText(const char* text, size_t limit) {
        size_t i = 0;
        while (i < limit && text[i] != '\0') {
            const size_t n = IsSjisLeadByte(static_cast<u8>(text[i])) && i + 1 < limit && text[i + 1] != '\0' ? 2 : 1;
            Put(text + i, n);
            i += n;
        }
    }
    const char* Finish() {
        MacroBuffer[length_] = '\0';
        return MacroBuffer;
    }

private:
    size_t length_ = 0;
    bool full_ = false;
};

}  // namespace

s32 GlyphScale() { return GlyphAntialiasOn != 0 ? kAntialiasScale : 1; }

void FillLanczosWeights() {
    for (s32 dy = -10; dy <= 10; ++dy) {
        for (s32 dx = -10; dx <= 10; ++dx) {
            // The offsets count supersampled pixels, five to a display pixel, so 10 steps reach
            // distance 2, the edge of the filter. The grid's corners lie further out, at about
            // 2.83, and keep weight 0.
            const double x = dx * 0.2;
            const double y = dy * 0.2;
            const double d = std::sqrt(x * x + y * y);
            double w = 0.0;
            if (d == 0.0) {
                w = 1.0;
            } else if (d <= 2.0) {
                w = Sinc(d) * Sinc(d / 2);
            }
            LanczosWeights[dy + 10][dx + 10] = w;
        }
    }
}

s32 FontScale(platform::Hfont font) {
    // Free slots hold kNoFont with scale 0, so looking that handle up would return 0 instead of a
    // usable scale.
    if (font != platform::kNoFont) {
        for (const TextFontScale& s : TextFontScales) {
            if (s.font == font) return s.scale;
        }
    }
    return GlyphScale();
}

platform::Hdc GlyphDeviceContext() {
    if (!platform::IsDc(GlyphDc)) GlyphDc = platform::CreateMemoryDc();
    return GlyphDc;
}

platform::Hfont CreateTextFont(const char* face, s32 weight, s32 size) {
    const s32 scale = GlyphScale();
    // Widened before multiplying so that a huge size cannot wrap past the range check. Size 24
    // gives height 120 and width 60 with anti-aliasing on, 24 and 12 with it off.
    const s64 height = s64{size} * scale;
    if (height <= 0 || height > kMaxFontHeight) return platform::kNoFont;
    const s32 h = static_cast<s32>(height);
    const platform::Hfont font =
        platform::CreateFont(h, h / 2, 0, 0, weight, 0, 0, 0, platform::SHIFTJIS_CHARSET, platform::OUT_TT_ONLY_PRECIS,
                             platform::CLIP_DEFAULT_PRECIS, platform::ANTIALIASED_QUALITY,
                             platform::FIXED_PITCH | platform::FF_MODERN, face);
    if (font != platform::kNoFont) RememberFontScale(font, scale);
    return font;
}

void SetGlyphAntialias(s32 on) {
    GlyphAntialiasOn = on != 0 ? 1 : 0;
    ClearGlyphCache();
    if (GlyphAntialiasOn != 0) FillLanczosWeights();
}

void DeleteTextFonts() {
    platform::DeleteFont(MessageFont);
    platform::DeleteFont(RubyFont);
    MessageFont = platform::kNoFont;
    RubyFont = platform::kNoFont;
}

Rect DrawMessageText(const Image& target, const char* text, Point at, u32 colour) {
    if (TextEntryHook != nullptr) TextEntryHook(TextEntry::Message, target, text, at, colour);
    const Rect r = DrawWithFont(MessageFont, target, text, at, CellAdvance, colour, ScaleLuma(colour, 0.2));
    // The wait indicator's image is recognised by its address, so a copy of it would have its
    // rectangle moved like any other target.
    if (CurrentTextWindow == kBacklogWindow || &target == &WaitIndicatorImage) return r;
    return MoveByCurrentWindow(r);
}

Rect DrawRubyText(const Image& target, const char* text, Point at, u32 colour) {
    if (TextEntryHook != nullptr) TextEntryHook(TextEntry::Ruby, target, text, at, colour);
    const Rect r = DrawWithFont(RubyFont, target, text, at, CellAdvance / 2, colour, ScaleLuma(colour, 0.3));
    if (CurrentTextWindow == kBacklogWindow) return r;
    return MoveByCurrentWindow(r);
}

void DrawChoiceText(const Image& target, const char* text, Point at, u32 colour) {
    DrawWithFont(MessageFont, target, text, at, kFixedAdvance, colour, ScaleLuma(colour, 0.3));
}

void DrawMessageBoxText(const Image& target, platform::Hfont font, const char* text, Point at, u32 colour) {
    DrawWithFont(font, target, text, at, kFixedAdvance, colour, ScaleLuma(colour, 0.3));
}

void DrawNameEntryText(const Image& target, const char* text, Point at, u32 colour, u32 shadow) {
    DrawWithFont(MessageFont, target, text, at, CellAdvance, colour, shadow);
}

void DrawButtonLabelText(const Image& target, const char* text, Point at, u32 colour, u32 shadow, s32 present) {
    const platform::Hfont font = CreateTextFont(FontFaceTable[0], platform::FW_NORMAL, kButtonLabelSize);
    const Rect r = DrawWithFont(font, target, text, at, kFixedAdvance, colour, shadow);
    platform::DeleteFont(font);
    // The rectangle is passed on in the target's own coordinates, so these must match the window's
    // when present is set.
    if (present != 0 && !IsEmptyRect(r)) PresentRectIfNotEmpty(MainWindow, r, 1);
}

// Takes the digits from the lowest up, then writes them in reverse as CP932 pairs: 407 is held as
// 7, 0, 4 and written as 82 53, 82 4F, 82 56. The loop runs once even for 0; 65535 fills all five
// slots and needs 5 * 2 + 1 = 11 bytes.
char* FormatFullWidthNumber(char* buffer, u16 value) {
    char digits[5];
    s32 n = 0;
    do {
        digits[n++] = static_cast<char>(value % 10);
        value = static_cast<u16>(value / 10);
    } while (value != 0);
    char* out = buffer;
    while (n > 0) {
        *out++ = static_cast<char>(0x82);
        *out++ = static_cast<char>(0x4F + digits[--n]);
    }
    *out = '\0';
    return buffer;
}

// A null pointer or a text without macros comes back as the same pointer and leaves MacroBuffer
// alone. Otherwise the text is read while MacroBuffer is written, so it must not lie in that
// buffer.
const char* ExpandTextMacros(const char* text) {
    if (text == nullptr) return text;
    if (SjisFindChar(text, '%') == nullptr && SjisFindChar(text, '\\') == nullptr) return text;
    MacroWriter out;
    for (const char* p = text; *p != '\0';) {
        const char c = *p;
        if (c == '%') {
            const char next = p[1];
            if (next == 'f') {
                out.PutText(FamilyName, sizeof FamilyName);
            } else if (next == 'p') {
                out.PutText(PlayerName, sizeof PlayerName);
            } else if (next >= 'A' && next <= 'Z') {
                char number[11];
                FormatFullWidthNumber(number, static_cast<u16>(GetVarBits(next - 'A', 0xFFFF)));
                out.PutText(number, sizeof number);
            } else {
                // Only the % is consumed and the next character is read afresh, so %%A gives a %
                // followed by the value of variable 0.
                out.PutByte('%');
                ++p;
                continue;
            }
            p += 2;
        } else if (c == '\\') {
            if (p[1] == '\\') {
                out.PutByte('\\');
                p += 2;
            } else if (p[1] == 'n') {
                out.PutByte('\n');
                p += 2;
            } else {
                // A backslash before anything else stays visible, and what follows is still
                // expanded: \%A gives the backslash and then the number.
                out.PutByte('\\');
                ++p;
            }
        } else if (IsSjisLeadByte(static_cast<u8>(c))) {
            // A lead byte with no trail before the terminator ends the text.
            if (p[1] == '\0') break;
            // Both bytes go together because a trail byte can be 0x5C, the code of the backslash,
            // as in 0x95 0x5C; taken singly it would start an escape.
            out.Put(p, 2);
            p += 2;
        } else {
            out.PutByte(c);
            ++p;
        }
    }
    return out.Finish();
}

}  // namespace velmora
