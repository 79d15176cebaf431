/*
 * Builds PNG files in memory with libpng and then edits their bytes by hand. EncodePng prepares
 * the palette and row pointers and leaves the libpng calls to Write, which turns a libpng error
 * into false; EncodePng then throws. The editing functions walk the chunk list with FindPngChunk
 * and change fields in place, so the file's length stays the same. They throw when the chunk they
 * need is absent.
 */
#include "support/png_maker.h"

#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace velmora::testing {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// libpng's errors come back here; nothing with a destructor lives in this frame.
bool Write(png_structp png, png_infop info, const PngPicture& p, png_colorp palette, png_bytepp rows,
           std::vector<u8>* out) {
    // Control comes back here with a non-zero value when a later libpng call fails. The buffers
    // belong to EncodePng, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, out, &Append, &Flush);
    png_set_IHDR(png, info, p.width, p.height, p.bit_depth, p.colour_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only as many entries as the bit depth can index: 16 at depth 4.
    if (p.colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 1 << p.bit_depth);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

u32 ReadBe32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

void WriteBe32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v >> 24);
    p[1] = static_cast<u8>(v >> 16);
    p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
}

// The CRC of a chunk covers its type and data.
void FixCrc(std::vector<u8>* png, size_t chunk) {
    // A chunk is a 4-byte length, a 4-byte type, the data and the CRC. For an IHDR at 8 with 13
    // data bytes, the CRC covers 17 bytes from 12 and sits at 29.
    const u32 length = ReadBe32(png->data() + chunk);
    const u32 crc = static_cast<u32>(crc32(0, png->data() + chunk + 4, length + 4));
    WriteBe32(png->data() + chunk + 8 + length, crc);
}

}  // namespace

size_t PngPicture::Channels() const {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// Rounded up to whole bytes: 9 grey pixels of 1 bit take 2.
size_t PngPicture::RowBytes() const { return (static_cast<size_t>(width) * Channels() * bit_depth + 7) / 8; }

PngPicture PatternPicture(u32 width, u32 height, int colour_type, int bit_depth) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.colour_type = colour_type;
    p.bit_depth = bit_depth;
    p.samples.resize(p.RowBytes() * height);
    for (u32 y = 0; y < height; ++y) {
        // Neighbouring bytes differ by 7 and rows by 13, modulo 256; the first RGB pixel is 5, 12,
        // 19.
        for (size_t k = 0; k < p.RowBytes(); ++k) p.samples[y * p.RowBytes() + k] = static_cast<u8>(k * 7 + y * 13 + 5);
    }
    return p;
}

std::vector<u8> EncodePng(const PngPicture& picture) {
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) {
        const png_byte v = static_cast<png_byte>(i);
        palette[i] = png_color{v, v, v};
    }
    std::vector<png_bytep> rows(picture.height);
    for (u32 y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(picture.samples.data() + y * picture.RowBytes());
    std::vector<u8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool ok = info != nullptr && Write(png, info, picture, palette.data(), rows.data(), &out);
    // Runs before the throw, so a failure frees the structures too; null pointers are accepted.
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("libpng could not write the picture");
    return out;
}

size_t FindPngChunk(const std::vector<u8>& png, const char* type) {
    // Chunks start after the 8-byte signature, which is why 0 can stand for "not found".
    size_t at = 8;
    // An empty chunk takes 12 bytes, so fewer left over can't hold one.
    while (at + 12 <= png.size()) {
        const u32 length = ReadBe32(png.data() + at);
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
        at += size_t{length} + 12;
    }
    return 0;
}

void SetPngSize(std::vector<u8>* png, u32 width, u32 height) {
    const size_t ihdr = FindPngChunk(*png, "IHDR");
    if (ihdr == 0) throw std::runtime_error("no IHDR");
    WriteBe32(png->data() + ihdr + 8, width);
    WriteBe32(png->data() + ihdr + 12, height);
    FixCrc(png, ihdr);
}

void BreakChunkCrc(std::vector<u8>* png, const char* type) {
    // The XOR below flips bits of the first CRC byte, so it is sure to differ; a second call would
    // restore it.
    const size_t chunk = FindPngChunk(*png, type);
    if (chunk == 0) throw std::runtime_error("no such chunk");
    (*png)[chunk + 8 + ReadBe32(png->data() + chunk)] ^= 0x55;
}

}  // namespace velmora::testing
