/*
 * Draws the name entry screen's test pictures from plain arithmetic and packs them into two
 * archives. The colour functions are shared with callers, so a test can work out which colour a
 * pixel should have. WriteNameEntryPictures builds both lists, and returns true only when both
 * archives were written; the second is not tried when the first fails.
 */
#include "support/name_entry_pictures.h"

#include <vector>

#include "support/scene_pictures.h"

namespace velmora::testing {

// Repeats every 16 pixels both ways: (17, 3) gives 0xFFE1DBC0. Negative coordinates would upset
// the channel sums.
u32 NameBackgroundColour(s32 x, s32 y) {
    return 0xFF000000u | static_cast<u32>(0xE0 + x % 16) << 16 | static_cast<u32>(0xD8 + y % 16) << 8 | 0xC0u;
}

u32 NameButtonColour(s32 state) {
    static constexpr u32 kColours[3] = {0xFF5078B0, 0xFF80A8E0, 0xFF304C78};
    return kColours[state];
}

PngPicture NameEntryBackground() {
    PngPicture p = SolidPicture(800, 600, false, 0);
    for (u32 y = 0; y < 600; ++y)
        for (u32 x = 0; x < 800; ++x)
            SetPicturePixel(&p, x, y, NameBackgroundColour(static_cast<s32>(x), static_cast<s32>(y)));
    return p;
}

PngPicture NameEntrySheet() {
    PngPicture p = SolidPicture(264, 216, true, 0);
    for (u32 i = 0; i < 8; ++i) {
        for (u32 s = 0; s < 3; ++s) {
            const u32 left = 88 * s, top = 24 * i;
            for (u32 y = 0; y < 24; ++y)
                for (u32 x = 0; x < 88; ++x) {
                    const bool rim = x == 0 || y == 0 || x == 87 || y == 23;
                    // Marks are 6 wide with gaps of 4; button 7's eighth covers x 78 to 83, inside
                    // the rim.
                    const bool mark = y >= 9 && y < 15 && x >= 8 && (x - 8) % 10 < 6 && (x - 8) / 10 <= i;
                    SetPicturePixel(&p, left + x, top + y,
                                    rim ? 0xFF203040 : mark ? 0xFFF0F0F0 : NameButtonColour(static_cast<s32>(s)));
                }
        }
    }
    // Two cells of 24 by 24 below the button rows, which end at 8 * 24 = 192.
    for (u32 y = 192; y < 216; ++y)
        for (u32 x = 0; x < 48; ++x) SetPicturePixel(&p, x, y, x < 24 ? kNameCellHighlight : kNameReadingHighlight);
    return p;
}

bool WriteNameEntryPictures(const std::string& game_folder) {
    std::vector<PngPicture> parts(42);
    parts[0] = SolidPicture(4, 4, true, 0xFF808080);
    // The system parts sheet the engine loads at start.
    parts[40] = SolidPicture(64, 32, true, 0xFFC0C0C0);
    parts[41] = NameEntrySheet();
    const std::vector<PngPicture> cg = {SolidPicture(16, 16, false, 0x404040), NameEntryBackground(),
                                        SolidPicture(488, 8, false, 0xFFFFFF)};
    return WritePictureArchive(game_folder + "/pall0.dat", parts) &&
           WritePictureArchive(game_folder + "/gall0.dat", cg);
}

}  // namespace velmora::testing
