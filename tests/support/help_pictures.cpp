/*
 * Draws the two help pictures pixel by pixel and drives message boxes through them. The
 * constructor writes the archive and sets a global hook; the hook then runs for a box, notes its
 * text and schedules a key press on the backend's clock. Answers are used up in the order they
 * were queued, so a test queues them before the boxes open.
 */
#include "support/help_pictures.h"

#include <cstring>

#include "support/scene_pictures.h"

namespace velmora::testing {

namespace {

// 5 x 7 block letters, one row per byte, bit 4 leftmost.
struct Letter {
    char c;
    u8 rows[7];
};
constexpr Letter kLetters[] = {
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
};

// Draws the word at twice the letters' size, centred on (cx, cy).
void DrawWord(PngPicture* p, const char* word, u32 cx, u32 cy, u32 argb) {
    const u32 n = static_cast<u32>(std::strlen(word));
    // Each letter takes 12 pixels, 10 drawn and 2 of gap, and the last gap is dropped: "NO" is 22
    // wide and starts 11 left of cx.
    const u32 width = n * 12 - 2;
    const u32 left = cx - width / 2, top = cy - 7;
    for (u32 i = 0; i < n; ++i) {
        for (const Letter& l : kLetters) {
            // A character without an entry in the table leaves its cell blank.
            if (l.c != word[i]) continue;
            // Halving x and y finds the letter's dot, so each dot covers 2 x 2 pixels.
            for (u32 y = 0; y < 14; ++y)
                for (u32 x = 0; x < 10; ++x)
                    if ((l.rows[y / 2] >> (4 - x / 2) & 1) != 0) SetPicturePixel(p, left + 12 * i + x, top + y, argb);
        }
    }
}

}  // namespace

PngPicture PopupFrameSkin() {
    // A translucent dark body inside a light two-pixel rim with cut corners.
    PngPicture p = SolidPicture(24, 24, true, 0xD0182038);
    for (u32 y = 0; y < 24; ++y)
        for (u32 x = 0; x < 24; ++x) {
            // Distance to the nearest side, 0 on the outermost pixels, so values 0 and 1 form the
            // rim. The corner test must come first, since corner pixels also have an edge below 2.
            const u32 edge = std::min(std::min(x, 23 - x), std::min(y, 23 - y));
            const bool corner = (x < 2 || x > 21) && (y < 2 || y > 21);
            if (corner) SetPicturePixel(&p, x, y, 0);
            else if (edge < 2) SetPicturePixel(&p, x, y, 0xFFB8C8E8);
        }
    return p;
}

PngPicture MessageBoxButtonSheet() {
    PngPicture p = SolidPicture(4 * 96, 3 * 34, true, 0);
    const char* words[4] = {"OK", "CANCEL", "YES", "NO"};
    const u32 faces[3] = {0xFF404C70, 0xFF5870B0, 0xFF283050};
    for (u32 state = 0; state < 3; ++state)
        for (u32 picture = 0; picture < 4; ++picture) {
            const u32 left = 96 * picture, top = 34 * state;
            for (u32 y = 2; y < 32; ++y)
                for (u32 x = 4; x < 92; ++x) {
                    // The rim is the outermost pixel ring of the face; what lies outside the face
                    // stays transparent.
                    const bool rim = y < 3 || y > 30 || x < 5 || x > 90;
                    SetPicturePixel(&p, left + x, top + y, rim ? 0xFFB8C8E8 : faces[state]);
                }
            // The pressed caption moves one pixel right and down.
            const u32 down = state == 2 ? 1 : 0;
            DrawWord(&p, words[picture], left + 48 + down, top + 17 + down, 0xFFFFFFFF);
        }
    return p;
}

bool WriteHelpArchive(const std::string& folder) {
    return WritePictureArchive(folder + "/thelp.dat", {PopupFrameSkin(), MessageBoxButtonSheet()});
}

}  // namespace velmora::testing

#include "base/sjis.h"
#include "platform/headless/headless.h"
#include "platform/win_defs.h"
#include "text/message_box.h"

namespace velmora::testing {

namespace {
// The hook is a static function and gets no object, so it finds its instance here. Only one
// InGameBoxes may live at a time: a second takes over the pointer, and destroying either one
// clears it.
InGameBoxes* g_boxes = nullptr;
}

InGameBoxes::InGameBoxes(platform::HeadlessBackend& backend, const std::string& folder) : backend_(backend) {
    WriteHelpArchive(folder);
    g_boxes = this;
    MessageBoxHook = &InGameBoxes::Seen;
}

InGameBoxes::~InGameBoxes() {
    MessageBoxHook = nullptr;
    g_boxes = nullptr;
}

void InGameBoxes::QueueAnswer(s32 answer) { answers_.push_back(answer); }

void InGameBoxes::Seen(const char* text, s32) {
    InGameBoxes* self = g_boxes;
    if (self == nullptr) return;
    self->texts_.push_back(SjisToUtf8(text));
    // Esc also stands for a queued number that has no case below; that answer is still used up.
    u32 key = platform::VK_ESCAPE;
    if (!self->answers_.empty()) {
        switch (self->answers_.front()) {
            case platform::IDOK: key = 'O'; break;
            case platform::IDCANCEL: key = 'C'; break;
            case platform::IDYES: key = 'Y'; break;
            case platform::IDNO: key = 'N'; break;
            default: break;
        }
        self->answers_.erase(self->answers_.begin());
    }
    // Held for one millisecond: the box's pass that sees it held also takes
    // the release, so a box that follows at once does not see it.
    const u32 at = self->backend_.Now() + 5;
    self->backend_.ScheduleKey(at, key, true);
    self->backend_.ScheduleKey(at + 1, key, false);
}

}  // namespace velmora::testing
