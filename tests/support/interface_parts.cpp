/*
 * Builds interface art as raw RGBA samples, so tests need no drawn files. Panels are returned as
 * encoded PNG bytes, while the button sheet stays an unencoded picture whose face colours come
 * from the header's constants, which lets a test compare a drawn button with them.
 */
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
    // Designs 0 to 4 add 0, 24, 48, 72 and 96 to the body's red; design 5 looks like design 0
    // again.
    const u8 tint = static_cast<u8>(24 * (design % 5));
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            u8* s = &p.samples[(size_t{y} * width + x) * 4];
            // Adding 4 to x, not subtracting it from the unsigned width, avoids a wrap on panels
            // narrower than 4.
            const bool frame = x < 4 || y < 4 || x + 4 >= width || y + 4 >= height;
            s[0] = frame ? 200 : static_cast<u8>(10 + tint);
            s[1] = frame ? 210 : 20;
            s[2] = frame ? 230 : 60;
            s[3] = frame ? 255 : 176;
        }
    }
    return EncodePng(p);
}

PngPicture SystemButtonSheet() {
    PngPicture p;
    p.width = 308;
    p.height = 148;
    p.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    p.samples.assign(size_t{p.width} * p.height * 4, 0);
    // The right and bottom bounds are exclusive.
    auto fill = [&p](u32 x0, u32 y0, u32 x1, u32 y1, u32 argb) {
        for (u32 y = y0; y < y1; ++y) {
            for (u32 x = x0; x < x1; ++x) {
                u8* s = &p.samples[(size_t{y} * p.width + x) * 4];
                s[0] = static_cast<u8>(argb >> 16);
                s[1] = static_cast<u8>(argb >> 8);
                s[2] = static_cast<u8>(argb);
                s[3] = static_cast<u8>(argb >> 24);
            }
        }
    };
    // The sprite columns of the sheet: skip, auto, backlog, voice, save,
    // load, settings, hide.
    static constexpr u32 kColumns[][2] = {{0, 29},   {29, 29},  {58, 29},  {87, 29},
                                          {116, 51}, {167, 51}, {218, 61}, {279, 29}};
    constexpr u32 m = kSheetMargin;
    for (u32 state = 0; state < 4; ++state) {
        // Save (116, 51) in state 1 fills x 118 to 164 and y 27 to 47.
        for (const auto& c : kColumns) fill(c[0] + m, 25 * state + m, c[0] + c[1] - m, 25 * state + 25 - m, kSheetFaces[state]);
    }
    fill(0, 100, 20, 148, kSheetThumb);
    return p;
}

}  // namespace velmora::testing
