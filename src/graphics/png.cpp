#include "graphics/png.h"

#include <csetjmp>
#include <cstring>

#include "frame/engine_state.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "graphics/image.h"
#include "graphics/image_pool.h"

namespace velmora {

namespace {

// The data of the one decode in progress and how far libpng has read it.
struct PngSource {
    const u8* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

PngSource g_source;

// Header, image and rows. A libpng error (damaged or short data) comes back
// here through its jump buffer and fails the read; nothing with a destructor
// lives in this frame, and what the jump must not lose is kept behind
// `made`.
s32 ReadPngRows(platform::Hwnd hwnd, png_structp png, png_infop info, Image* image, bool* made) {
    if (setjmp(png_jmpbuf(png)) != 0) return 0;
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
    // Rows of any other kind of picture would not have the image's size.
    if (depth != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA)) return 0;
    if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) return 0;
    const s32 bpp = (type & PNG_COLOR_MASK_ALPHA) != 0 ? 4 : 3;
    if (ImageByteSize(width, height, bpp) > kMaxImageBytes) return 0;

    void* rows = GrowBuffer(hwnd, RowPointerArray, static_cast<size_t>(height) * sizeof(void*));
    if (rows == nullptr) return 0;
    RowPointerArray = static_cast<void**>(rows);
    if (CreateImage(image, static_cast<s32>(width), static_cast<s32>(height), bpp) == 0) return 0;
    *made = true;
    // PNG rows come top-down; the image keeps them bottom-up.
    png_bytepp row_pointers = reinterpret_cast<png_bytepp>(RowPointerArray);
    for (png_uint_32 i = 0; i < height; ++i) row_pointers[i] = ImageRow(*image, static_cast<s32>(i));
    png_set_bgr(png);
    png_read_image(png, row_pointers);
    return 1;
}

// The chunks after the picture; trouble there does not spoil the rows.
void EndPngRead(png_structp png) {
    if (setjmp(png_jmpbuf(png)) != 0) return;
    png_read_end(png, nullptr);
}

}  // namespace

void ReadPngFromMemory(png_structp png, png_bytep destination, png_size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source == nullptr || count > source->size - source->offset) png_error(png, "read past the end of the entry");
    std::memcpy(destination, source->data + source->offset, count);
    source->offset += count;
}

s32 DecodePngToImage(platform::Hwnd window, const char* name, const u8* data, size_t size, Image* image) {
    if (image == nullptr) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        if (png != nullptr) png_destroy_read_struct(&png, nullptr, nullptr);
        FatalError(window, kFatalPicture, name != nullptr ? name : "");
        return 0;
    }
    g_source = PngSource{data, data != nullptr ? size : 0, 0};
    png_set_read_fn(png, &g_source, ReadPngFromMemory);

    bool made = false;
    const s32 result = ReadPngRows(window, png, info, image, &made);
    if (result != 0) EndPngRead(png);
    png_destroy_read_struct(&png, &info, nullptr);
    g_source = PngSource{};
    // A picture that failed half-way is not handed on.
    if (result == 0 && made) ReleaseImage(image);
    return result;
}

}  // namespace velmora
