#include "support/interface_parts.h"

#include "support/png_maker.h"

namespace velmora::testing {

PanelSize StylePanelSize(s32 style) {
    switch (style) {
    case 0: return {800, 151};
    case 1: return {800, 240};
    default: return {800, 600};
    }
}

std::vector<u8> PanelPng(u32 width, u32 height, s32 design) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    p.bit_depth = 8;
    p.samples.resize(size_t{width} * height * 4);
    const u8 tint = static_cast<u8>(24 * (design % 5));
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            u8* s = &p.samples[(size_t{y} * width + x) * 4];
            const bool frame = x < 4 || y < 4 || x + 4 >= width || y + 4 >= height;
            s[0] = frame ? 200 : static_cast<u8>(10 + tint);
            s[1] = frame ? 210 : 20;
            s[2] = frame ? 230 : 60;
            s[3] = frame ? 255 : 176;
        }
    }
    return EncodePng(p);
}

}  // namespace velmora::testing
