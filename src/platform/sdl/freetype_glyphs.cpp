/*
 * Turns Shift-JIS codes into 1-bit glyph bitmaps with metrics in the Windows layout. OpenFont
 * picks one of two faces by the requested name, loads it on first use and makes a FreeType size
 * for it; the handle is the slot number plus one, so 0 means failure. Glyph looks the code up in a
 * process-wide Unicode table, makes the font's size current on its face, then renders and copies
 * the rows. Fonts share the faces and the library, so sizes, faces and library are released in
 * that order.
 */
#include "platform/sdl/freetype_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <iconv.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/sjis.h"

namespace velmora::platform {

namespace {

// CP932 maps every code into the basic plane, so 16 bits hold a code point.
u16 g_unicode[65536];
std::once_flag g_unicode_once;

// Gives the code point of one character, or 0 unless the whole input was used and exactly one
// 4-byte unit came out. Zero therefore stands for no mapping.
u32 ConvertOne(iconv_t cd, const char* bytes, size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t in_left = length;
    u8 out[8] = {};
    char* out_p = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    if (iconv(cd, &in, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0) return 0;
    if (sizeof out - out_left != 4) return 0;
    return static_cast<u32>(out[0]) | (static_cast<u32>(out[1]) << 8) | (static_cast<u32>(out[2]) << 16) |
           (static_cast<u32>(out[3]) << 24);
}

// Tries each single byte from 1 and each lead and trail pair. A lead byte alone keeps its 0, and
// so does the whole table when iconv has no such converter; call_once does not try again after
// that.
void BuildUnicodeTable() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (u32 b = 1; b < 256; ++b) {
        if (IsSjisLeadByte(static_cast<u8>(b))) {
            for (u32 t = 0x40; t <= 0xFC; ++t) {
                const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
                const u32 cp = ConvertOne(cd, pair, 2);
                // The index is the code itself: lead 0x82 and trail 0xA0 go to 0x82A0, which holds
                // U+3042.
                if (cp <= 0xFFFF) g_unicode[b * 256 + t] = static_cast<u16>(cp);
            }
        } else {
            const char one = static_cast<char>(b);
            const u32 cp = ConvertOne(cd, &one, 1);
            if (cp <= 0xFFFF) g_unicode[b] = static_cast<u16>(cp);
        }
    }
    iconv_close(cd);
}

// The file and face index fontconfig gives for a family, only when the match
// really is that family (fontconfig falls back to anything otherwise).
bool FindFamily(const char* family, std::string* file, int* index) {
    if (FcInit() == FcFalse) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    bool found = false;
    FcChar8* name = nullptr;
    // A match can carry several family names, so each is compared; the comparison is exact,
    // including case.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0) found = true;
    }
    FcChar8* path = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

class FreeTypeGlyphSource : public GlyphSource {
public:
    explicit FreeTypeGlyphSource(FT_Library library) : library_(library) {}

    ~FreeTypeGlyphSource() override {
        // FT_Done_Face also frees the sizes of its face, so a size released after it would be
        // freed twice.
        for (Font& f : fonts_) {
            if (f.size != nullptr) FT_Done_Size(f.size);
        }
        for (Face& f : faces_) {
            if (f.face != nullptr) FT_Done_Face(f.face);
        }
        FT_Done_FreeType(library_);
    }

    u32 OpenFont(const FontParams& params, s32* ascent) override {
        const s32 which = SjisToUtf8(params.faceName).find("明朝") != std::string::npos ? 1 : 0;
        FT_Face face = LoadFace(which);
        if (face == nullptr) return 0;
        FT_Size size = nullptr;
        if (FT_New_Size(face, &size) != 0) return 0;
        // FT_Set_Pixel_Sizes changes whichever size is active on the face, so without activating
        // the new one first another font would be resized.
        if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(params.height)) != 0) {
            FT_Done_Size(size);
            return 0;
        }
        // Ascent and descent in the face's own proportion, adding up to the
        // requested height.
        const s64 up = face->ascender;
        const s64 span = up - face->descender;
        // With a height of 16, an ascender of 880 and a descender of -120, span is 1000 and a is
        // (14080 + 500) / 1000 = 14. A span of zero or less falls back to seven eighths of the
        // height.
        s64 a = span > 0 ? (s64{params.height} * up + span / 2) / span : s64{params.height} * 7 / 8;
        if (a < 1) a = 1;
        if (a > params.height) a = params.height;
        *ascent = static_cast<s32>(a);
        size_t slot = 0;
        while (slot < fonts_.size() && fonts_[slot].size != nullptr) ++slot;
        if (slot == fonts_.size()) fonts_.emplace_back();
        fonts_[slot] = Font{size, face};
        return static_cast<u32>(slot + 1);
    }

    void CloseFont(u32 font) override {
        Font* f = Find(font);
        if (f == nullptr) return;
        FT_Done_Size(f->size);
        *f = Font{};
    }

    // False means no glyph: an unknown handle, a code without a mapping, a character the face
    // lacks (index 0) or a FreeType error. metrics and bits are untouched in these cases.
    bool Glyph(u32 font, u32 code, GlyphMetrics* metrics, std::vector<u8>* bits) override {
        Font* f = Find(font);
        if (f == nullptr) return false;
        const u32 cp = SjisCodeToUnicode(code);
        if (cp == 0) return false;
        // Fonts of one face share it, and the last one used left its own size active.
        if (FT_Activate_Size(f->size) != 0) return false;
        const FT_UInt index = FT_Get_Char_Index(f->face, cp);
        if (index == 0) return false;
        if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
        FT_GlyphSlot slot = f->face->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return false;
        // FreeType gives the advance in 64ths of a pixel; adding 32 rounds to the nearest, so 520
        // becomes 552 >> 6 = 8.
        metrics->gmCellIncX = static_cast<s16>((slot->advance.x + 32) >> 6);
        metrics->gmCellIncY = 0;
        metrics->gmptGlyphOrigin = Point{slot->bitmap_left, slot->bitmap_top};
        bits->clear();
        if (bm.width == 0 || bm.rows == 0) {
            // Blank: a one-pixel box and no bits.
            metrics->gmBlackBoxX = 1;
            metrics->gmBlackBoxY = 1;
            return true;
        }
        metrics->gmBlackBoxX = bm.width;
        metrics->gmBlackBoxY = bm.rows;
        const u32 stride = GlyphBitmapStride(bm.width);
        const u32 row_bytes = (bm.width + 7) / 8;
        bits->assign(size_t{stride} * bm.rows, 0);
        for (u32 y = 0; y < bm.rows; ++y) {
            // A positive pitch has the top row first in the buffer; with a negative one the rows
            // are read from the last back, so bits comes out top down.
            const u8* src = bm.pitch >= 0 ? bm.buffer + size_t{y} * static_cast<u32>(bm.pitch)
                                          : bm.buffer + size_t{bm.rows - 1 - y} * static_cast<u32>(-bm.pitch);
            std::memcpy(bits->data() + size_t{y} * stride, src, row_bytes);
        }
        return true;
    }

private:
    struct Face {
        FT_Face face = nullptr;
        bool tried = false;
    };
    struct Font {
        FT_Size size = nullptr;
        FT_Face face = nullptr;
    };

    // tried is set before the search, so a font that is not installed is looked for once and later
    // calls return null.
    FT_Face LoadFace(s32 which) {
        Face& f = faces_[which];
        if (!f.tried) {
            f.tried = true;
            std::string file;
            int index = 0;
            if (FindFamily(which == 1 ? "IPAMincho" : "IPAGothic", &file, &index) &&
                FT_New_Face(library_, file.c_str(), index, &f.face) != 0) {
                f.face = nullptr;
            }
        }
        return f.face;
    }

    Font* Find(u32 font) {
        if (font == 0 || font > fonts_.size() || fonts_[font - 1].size == nullptr) return nullptr;
        return &fonts_[font - 1];
    }

    FT_Library library_;
    Face faces_[2];
    std::vector<Font> fonts_;
};

}  // namespace

std::unique_ptr<GlyphSource> CreateFreeTypeGlyphSource() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    return std::make_unique<FreeTypeGlyphSource>(library);
}

u32 SjisCodeToUnicode(u32 code) {
    std::call_once(g_unicode_once, BuildUnicodeTable);
    return code < 65536 ? g_unicode[code] : 0;
}

}  // namespace velmora::platform
