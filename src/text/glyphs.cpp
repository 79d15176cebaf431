/*
 * Draws runs of Shift-JIS text as blended 8-bit masks with a shadow. DrawGlyphRun walks the bytes,
 * moves a pen and asks RenderGlyph for a mask, which comes from the glyph cache or from a 1-bit
 * GDI outline bitmap that is expanded or reduced by five. The raw bitmap is read into the work
 * image's own buffer; a conversion writes the spare buffer and swaps the two at its end.
 * Conversions yield top-down rows, so RenderGlyph flips the mask before it is cached and drawn.
 */
#include "text/glyphs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/os_services.h"
#include "graphics/blit.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/text_windows.h"

namespace velmora {

Image GlyphWorkImage;
u8* GlyphSpareBuffer = nullptr;
u8* GlyphPadBuffer = nullptr;

namespace {

// Margins of the padded copy: 20 rows above, 21 below, 3 bytes (24 bits) on
// either side, so every window of the reduction stays inside it.
constexpr u32 kPadRowsAbove = 20;
constexpr u32 kPadRowsBelow = 21;
constexpr u32 kPadBytesLeft = 3;

constexpr s32 kFullWidthSpace = 0x8140;

// The caller's pointer is replaced only after the growth succeeded, so a failure leaves it as it
// was.
bool GrowInto(u8** buffer, size_t size) {
    void* grown = GrowBuffer(MainWindow, *buffer, size);
    if (grown == nullptr) return false;
    *buffer = static_cast<u8*>(grown);
    return true;
}

// The spare buffer, holding a finished top-down mask, becomes the image's.
void TakeSpare(Image* image, s32 width, s32 height) {
    // This has to follow the last read of the raw bitmap, which RenderGlyph keeps in the very
    // image buffer that becomes the spare here.
    std::swap(image->bits, GlyphSpareBuffer);
    image->width = width;
    image->height = height;
    image->bytesPerPixel = 1;
}

// Turns a top-down mask bottom-up in place.
void FlipImageRows(const Image& image) {
    const size_t stride = static_cast<size_t>(ImageStride(image.width, image.bytesPerPixel));
    u8* top = image.bits;
    u8* bottom = image.bits + stride * static_cast<size_t>(image.height > 0 ? image.height - 1 : 0);
    while (top < bottom) {
        std::swap_ranges(top, top + stride, bottom);
        top += stride;
        bottom -= stride;
    }
}

// The 16 bits of a padded row starting at bit `first`, most significant
// first.
u32 Window16(const u8* row, u32 first) {
    const u8* p = row + first / 8;
    // Three bytes cover 16 bits at any bit offset. For `first` 19, bytes 2 to 4 hold bits 16 to
    // 39; the shift by 5 and the mask leave bits 19 to 34.
    const u32 v = (u32{p[0]} << 16) | (u32{p[1]} << 8) | p[2];
    return (v >> (8 - first % 8)) & 0xFFFF;
}

}  // namespace

s32 ExpandGlyphBits(Image* image, const u8* raw, u32 size, const platform::GlyphMetrics& glyphMetrics) {
    const u32 rows = glyphMetrics.gmBlackBoxY;
    if (rows == 0) return 0;
    const u32 stride = size / rows & ~3u;
    if (stride == 0) return 0;
    // Rounded up to a multiple of four, and used as the row stride of the mask too: a black box of
    // 13 gives 16.
    const u32 width = (glyphMetrics.gmBlackBoxX + 3) & ~3u;
    const u32 bits = stride * 8;
    const size_t bytes = size_t{width} * rows;
    if (!GrowInto(&GlyphSpareBuffer, std::max<size_t>(bytes, kGlyphMinBuffer))) return 0;
    for (u32 y = 0; y < rows; ++y) {
        const u8* src = raw + size_t{y} * stride;
        u8* dst = GlyphSpareBuffer + size_t{y} * width;
        for (u32 x = 0; x < width; ++x) {
            const bool set = x < bits && (src[x / 8] >> (7 - x % 8) & 1) != 0;
            dst[x] = set ? 255 : 0;
        }
    }
    TakeSpare(image, static_cast<s32>(width), static_cast<s32>(rows));
    return 1;
}

s32 PadGlyphBitmap(const u8* raw, u32 stride, u32 rows) {
    const size_t padStride = size_t{stride} + 2 * kPadBytesLeft;
    const size_t padRows = size_t{rows} + kPadRowsAbove + kPadRowsBelow;
    if (!GrowInto(&GlyphPadBuffer, padStride * padRows)) return 0;
    // The buffer may still hold the previous glyph, and the margins must read as clear pixels.
    std::memset(GlyphPadBuffer, 0, padStride * padRows);
    for (u32 k = 0; k < rows; ++k) {
        std::memcpy(GlyphPadBuffer + (kPadRowsAbove + k) * padStride + kPadBytesLeft, raw + size_t{k} * stride,
                    stride);
    }
    return 1;
}

s32 ReduceGlyphBitmap(Image* image, const u8* raw, u32 size, platform::GlyphMetrics* glyphMetrics) {
    const u32 blackRows = glyphMetrics->gmBlackBoxY;
    if (blackRows == 0) return 0;
    const u32 stride = size / blackRows & ~3u;
    if (stride == 0) return 0;
    const u32 bitsPerRow = 8 * stride;
    const u32 rows = size / stride;
    // One column per five source pixels, rounded up, and one more: 96 bits give 21 columns. The
    // last is centred on bit 100 and its window ends at bit 107, inside the 24 margin bits on the
    // right.
    const s32 width = static_cast<s32>((bitsPerRow + 4) / 5 + 1);
    const s32 height = static_cast<s32>((rows + 4) / 5 + 1);
    const size_t outStride = static_cast<size_t>(ImageStride(width, 1));
    if (!GrowInto(&GlyphSpareBuffer, static_cast<size_t>(ImageByteSize(width, height, 1)))) return 0;
    if (!PadGlyphBitmap(raw, stride, rows)) return 0;
    const size_t padStride = size_t{stride} + 2 * kPadBytesLeft;

    // The window is offsets -8..+7 around the source pixel (5i, 5j): one more
    // sample before the centre than after it.
    double total = 0.0;
    for (s32 dy = -8; dy <= 7; ++dy) {
        for (s32 dx = -8; dx <= 7; ++dx) total += LanczosWeights[dy + 10][dx + 10];
    }
    for (s32 i = 0; i < height; ++i) {
        u8* out = GlyphSpareBuffer + static_cast<size_t>(i) * outStride;
        for (s32 j = 0; j < width; ++j) {
            double covered = 0.0;
            // The margin keeps this from going negative before it is made unsigned: column 0
            // starts at bit 16.
            const u32 firstBit = static_cast<u32>(5 * j - 8 + 8 * static_cast<s32>(kPadBytesLeft));
            for (s32 dy = -8; dy <= 7; ++dy) {
                const s32 padRow = 5 * i + dy + static_cast<s32>(kPadRowsAbove);
                const u8* row = GlyphPadBuffer + static_cast<size_t>(padRow) * padStride;
                u32 w = Window16(row, firstBit);
                // Set bits only, left to right: the same sum as adding a
                // zero weight for every clear one.
                while (w != 0) {
                    // The window sits in the low half of a 32-bit word, hence the 16. k = 0 is dx
                    // = -8, so k + 2 picks the same weight column as dx + 10 above.
                    const s32 k = std::countl_zero(w) - 16;
                    covered += LanczosWeights[dy + 10][k + 2];
                    w &= ~(0x8000u >> k);
                }
            }
            s32 v = 0;
            if (total > 0) {
                // Lanczos weights can be negative, so a partly covered window can fall below 0 or
                // exceed the total; both ends are clamped. Half coverage, 127.5, is cut to 127.
                const double q = covered / total * 255;
                v = q >= 255 ? 255 : q <= 0 ? 0 : static_cast<s32>(q);
            }
            out[j] = static_cast<u8>(v);
        }
    }
    TakeSpare(image, width, height);
    // Adding 2 rounds a non-negative origin to the nearest pixel: 13 becomes 3, 12 becomes 2.
    // Coming last, it leaves the metrics alone when the reduction fails.
    glyphMetrics->gmptGlyphOrigin.x = (glyphMetrics->gmptGlyphOrigin.x + 2) / 5;
    glyphMetrics->gmptGlyphOrigin.y = (glyphMetrics->gmptGlyphOrigin.y + 2) / 5;
    return 1;
}

s32 RenderGlyph(u32 code, platform::Hdc dc, const char* face, const platform::TextMetrics& metrics,
                platform::GlyphMetrics* glyphMetrics, Image* image) {
    const s32 key = static_cast<s32>(code);
    if (LookUpGlyph(key, face, metrics, glyphMetrics, image)) return 1;
    const platform::Mat2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const u32 size = platform::GetGlyphOutline(dc, code, platform::GGO_BITMAP, glyphMetrics, 0, nullptr, &identity);
    // A blank bitmap has nothing to draw.
    if (size == platform::GDI_ERROR || size == 0) return 0;
    // From here until a conversion succeeds, the buffer holds raw bits while width and height
    // still describe an earlier glyph, so the image may be used only after a return of 1.
    if (!GrowInto(&image->bits, std::max<size_t>(size, kGlyphMinBuffer))) return 0;
    if (platform::GetGlyphOutline(dc, code, platform::GGO_BITMAP, glyphMetrics, size, image->bits, &identity) ==
        platform::GDI_ERROR) {
        return 0;
    }
    // The font's own scale decides, not the switch: a font made before the
    // switch changed is still that many times larger.
    const bool reduce = FontScale(platform::CurrentFont(dc)) == kAntialiasScale;
    const s32 ok = reduce ? ReduceGlyphBitmap(image, image->bits, size, glyphMetrics)
                          : ExpandGlyphBits(image, image->bits, size, *glyphMetrics);
    if (!ok) return 0;
    FlipImageRows(*image);
    // The result can be ignored: a glyph that was not stored is rendered again next time.
    StoreGlyph(key, face, metrics, *glyphMetrics, *image);
    return 1;
}

void DrawGlyphWithShadow(const Image& target, const Image& glyph, Point at, u32 textColour, u32 shadowColour,
                         ShadowKind kind, Rect* dirty) {
    const Rect whole{0, 0, glyph.width, glyph.height};
    auto draw = [&](s32 x, s32 y, u32 colour) {
        DrawColourThroughMask(target, Point{x, y}, glyph, colour, whole, BlendMode::Blend);
    };
    const s32 x = at.x;
    const s32 y = at.y;
    Rect grow;
    switch (kind) {
    case ShadowKind::BelowRight:
        draw(x + 1, y + 1, shadowColour);
        grow = Rect{0, 0, 1, 1};
        break;
    case ShadowKind::AboveLeft:
        draw(x - 1, y - 1, shadowColour);
        grow = Rect{-1, -1, 0, 0};
        break;
    case ShadowKind::Ring:
        // The two rows take the corners, so the sides below run from -1 to 1; a point blended
        // twice would make soft edges heavier.
        for (s32 dx = -2; dx <= 2; ++dx) draw(x + dx, y - 2, shadowColour);
        for (s32 dx = -2; dx <= 2; ++dx) draw(x + dx, y + 2, shadowColour);
        for (s32 dy = -1; dy <= 1; ++dy) {
            draw(x - 2, y + dy, shadowColour);
            draw(x + 2, y + dy, shadowColour);
        }
        grow = Rect{-2, -2, 2, 2};
        break;
    default:
        break;
    }
    draw(x, y, textColour);
    // The rectangle is widened by the shadow: a 20 by 24 glyph at (100, 50) with a ring dirties
    // (98, 48) to (122, 76).
    UnionIntoRect(dirty, x + grow.left, y + grow.top, x + glyph.width + grow.right, y + glyph.height + grow.bottom);
}

Rect DrawGlyphRun(platform::Hdc dc, const Image& target, const char* text, Point start, s32 advance,
                  u32 textColour, u32 shadowColour, ShadowKind kind) {
    Rect dirty;
    MakeEmptyRect(&dirty);
    char face[kGlyphFaceSize];
    platform::TextMetrics metrics;
    if (text == nullptr || platform::GetTextFace(dc, sizeof face, face) == 0 ||
        !platform::GetTextMetrics(dc, &metrics)) {
        return dirty;
    }
    // The ascent is in the font's own scale: 110 in a five-times font puts the baseline 22 rows
    // below the start.
    const s32 baseline = start.y + metrics.tmAscent / FontScale(platform::CurrentFont(dc));
    s32 penX = start.x;
    for (const char* p = text; *p != '\0';) {
        const u8 lead = static_cast<u8>(*p);
        u32 code = lead;
        bool wide = false;
        if (IsSjisLeadByte(lead)) {
            if (p[1] == '\0') break;  // a lone lead byte ends the run
            code = lead * 256u + static_cast<u8>(p[1]);
            wide = true;
        }
        p += wide ? 2 : 1;
        if (code != ' ' && code != kFullWidthSpace) {
            platform::GlyphMetrics gm;
            if (RenderGlyph(code, dc, face, metrics, &gm, &GlyphWorkImage)) {
                const Point at{penX + gm.gmptGlyphOrigin.x, baseline - gm.gmptGlyphOrigin.y};
                DrawGlyphWithShadow(target, GlyphWorkImage, at, textColour, shadowColour, kind, &dirty);
            }
        }
        // The pen moves for spaces and for glyphs that could not be rendered too, so the rest of
        // the run keeps its columns. An odd advance of 25 gives 12 for a half-width character.
        penX += wide ? advance : advance / 2;
    }
    return dirty;
}

void FreeGlyphBuffers() {
    // Cached masks have buffers of their own and are not touched here.
    std::free(GlyphWorkImage.bits);
    GlyphWorkImage = Image{};
    std::free(GlyphSpareBuffer);
    GlyphSpareBuffer = nullptr;
    std::free(GlyphPadBuffer);
    GlyphPadBuffer = nullptr;
}

}  // namespace velmora
