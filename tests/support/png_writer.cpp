/*
 * Writes an image straight to a file through libpng, one row at a time. Unsupported images are
 * refused before the file is opened, and a libpng error ends in the cleanup branch, which closes
 * the file but leaves it on disk.
 */
#include "support/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace velmora::testing {

bool WritePng(const std::string& path, const Image& image) {
    const s32 bpp = image.bytesPerPixel;
    if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || (bpp != 1 && bpp != 3 && bpp != 4))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // setjmp is reached only once both structures exist; later libpng errors land here again.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    const int type = bpp == 1 ? PNG_COLOR_TYPE_GRAY : bpp == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The image keeps colours as B, G, R, while PNG wants R, G, B.
    if (bpp != 1) png_set_bgr(png);
    for (s32 y = 0; y < image.height; ++y) png_write_row(png, ImageRow(image, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing writes out buffered data, so its failure counts.
    return std::fclose(file) == 0;
}

}  // namespace velmora::testing
