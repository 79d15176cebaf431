#include "frame/window_state.h"
#include "graphics/anim_channels.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/panning.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/message_box.h"
#include "text/backlog_viewer.h"

namespace velmora {

AnimChannel AnimChannelTable[kAnimChannelCount];
AnimChannelParamsRecord AnimChannelParams[kAnimChannelCount];

namespace {

constexpr s32 kAnmBufWidth = 800;
constexpr s32 kAnmBufHeight = 4800;

// Where LoadArchiveEntry unpacks anim entries; only grows.
u8* g_entry_buffer = nullptr;

bool ValidChannel(s32 channel) { return channel >= 0 && channel < kAnimChannelCount; }

AnimFrame ReadFrame(ByteReader& r) {
    AnimFrame f;
    f.cell = r.U8();
    f.duration = r.U8();
    f.x = r.S16();
    f.y = r.S16();
    f.flags = r.U16();
    return f;
}

void ShowOverflowBox(platform::Hwnd hwnd, s32 channel) {
    static const std::string format = Utf8ToSjis("アニメーションチャネル・オーバーフロー[%d]");
    char text[96];
    FormatText(text, sizeof text, format.c_str(), channel);
    platform::MessageBox(hwnd, text, WarningBoxCaption().c_str(), platform::MB_TOPMOST);
}

// The cells' places in "anmbuf", from the row below the previous channel:
// side by side while the next one fits, else a new row below the tallest
// cell of the row, so that cells of mixed sizes never overlap. False when a
// cell would pass the bottom of "anmbuf".
bool PlaceCells(const AnmEntry& e, s32 top, AnimCellPlace* places, s32* bottom) {
    s32 x = 0, y = top, row_bottom = top;
    for (s32 i = 0; i < e.cell_count; ++i) {
        const s32 w = e.cells[i].width, h = e.cells[i].height;
        if (x != 0 && x + w > kAnmBufWidth) {
            x = 0;
            y = row_bottom;
        }
        if (y + h > kAnmBufHeight) return false;
        places[i] = AnimCellPlace{static_cast<s16>(w), static_cast<s16>(h), static_cast<s16>(x), static_cast<s16>(y)};
        row_bottom = std::max(row_bottom, y + h);
        if (x + 2 * w <= kAnmBufWidth) {
            x += w;
        } else {
            x = 0;
            y = row_bottom;
        }
    }
    *bottom = row_bottom;
    return true;
}

bool SceneDrawsAnimation(s32 channel) { return SceneHidden == 0 && AnimChannelParams[channel].mode == 0; }

// Copies the frame's cell to its place by the scroll state and presents
// the rectangle. A cell index past the channel's cells draws nothing.
void DrawCell(platform::Hwnd hwnd, const AnimChannel& ch, const AnimFrame& frame) {
    if (frame.cell > ch.last_cell) return;
    const AnimCellPlace& c = ch.cells[frame.cell];
    s32 x = frame.x, y = frame.y, w = c.width, h = c.height, sx = c.x, sy = c.y;
    if (ScrollState.fields.active == 0) {
        CopyToMainAndPresent(hwnd, 1, kSurfaceAnmBuf, x, y, w, h, sx, sy);
        return;
    }
    if (ScreenEffectMode != 0) {
        // The pan shows "cgbuf"; the cell goes into the picture.
        CopySurface(kSurfaceCgBuf, kSurfaceAnmBuf, x, y, w, h, sx, sy);
        PresentRect(x, y, w, h, 1);
        return;
    }
    // A panned picture at rest: picture coordinates through the view.
    x -= ScrollState.fields.view_x == 0 ? 0 : ScrollState.picture_width - kCanvasWidth;
    y -= ScrollState.fields.view_y == 0 ? 0 : ScrollState.picture_height - kCanvasHeight;
    if (x < 0) sx -= x, w += x, x = 0;
    if (y < 0) sy -= y, h += y, y = 0;
    w = std::min(w, kCanvasWidth - x);
    h = std::min(h, kCanvasHeight - y);
    if (w <= 0 || h <= 0) return;
    CopyToMainAndPresent(hwnd, 1, kSurfaceAnmBuf, x, y, w, h, sx, sy);
}

// The frame after `index`, or frame 0 after the last.
s32 FrameAfter(const AnimChannel& ch, s32 index) { return index + 1 >= ch.frame_count ? 0 : index + 1; }

// Where the step from the current frame lands: the next frame, or what a
// control frame there makes of it.
s32 NextFrame(AnimChannel& ch) {
    const s32 next = FrameAfter(ch, ch.current);
    const AnimFrame& f = ch.frames[next];
    if ((f.flags & kAnimControlFrame) == 0) return next;
    // A target past the frames is taken as the last frame, as 0 is.
    const s32 target = f.duration == 0 || f.duration >= ch.frame_count ? ch.frame_count - 1 : f.duration;
    const s32 loops = f.x;
    if (loops == 0) return target;
    if (ch.loop_counter < 0) {
        const s32 k = loops == -1 ? static_cast<s32>(RandomBelow(static_cast<u32>(s32{f.y}))) : loops;
        if (k <= 1) return FrameAfter(ch, next);
        ch.loop_counter = k - 2;
        return target;
    }
    if (ch.loop_counter == 0) {
        ch.loop_counter = -1;
        return FrameAfter(ch, next);
    }
    --ch.loop_counter;
    return target;
}

}  // namespace

bool ReadAnmEntry(const u8* data, size_t size, AnmEntry* out) {
    if (data == nullptr || out == nullptr) return false;
    ByteReader r(data, size);
    r.Skip(4);
    const s32 frames = r.U8();
    const s32 cells = r.U8();
    // No frames would never reach a last frame for the end wait to see.
    if (!r.ok() || frames == 0 || cells > kAnimMaxCells) return false;
    AnmEntry e;
    e.frame_count = std::min(frames, kAnimMaxFrames);
    e.cell_count = cells;
    for (s32 i = 0; i < e.frame_count; ++i) e.frames[i] = ReadFrame(r);
    // Frames past 64 are not used; the cells still follow all of them.
    r.Skip(static_cast<size_t>(frames - e.frame_count) * kAnimFrameSize);
    for (s32 i = 0; i < cells; ++i) {
        AnmCell& c = e.cells[i];
        c.width = r.U16();
        c.height = r.U16();
        const size_t bytes = size_t{c.width} * c.height * 3;
        if (!r.ok() || c.width > kAnmBufWidth || bytes > r.remaining()) return false;
        c.pixels = r.here();
        r.Skip(bytes);
    }
    if (!r.ok()) return false;
    *out = e;
    return true;
}

s32 LoadAnimChannelEntry(s32 channel, const u8* data, size_t size) {
    if (!ValidChannel(channel)) return 0;
    AnmEntry e;
    if (!ReadAnmEntry(data, size, &e)) return 0;
    AnimCellPlace places[kAnimMaxCells] = {};
    const s32 top = channel == 0 ? 0 : AnimChannelTable[channel - 1].bottom;
    s32 bottom = top;
    if (!PlaceCells(e, top, places, &bottom)) return 0;

    AnimChannel& ch = AnimChannelTable[channel];
    ch.frame_count = static_cast<u8>(e.frame_count);
    ch.last_cell = static_cast<s16>(e.cell_count - 1);
    std::copy(e.frames, e.frames + e.frame_count, ch.frames);
    std::copy(places, places + kAnimMaxCells, ch.cells);
    ch.bottom = bottom;
    for (s32 i = 0; i < e.cell_count; ++i)
        BlitRawRows(kSurfaceAnmBuf, e.cells[i].pixels, places[i].x, places[i].y, places[i].width, places[i].height);
    ch.last_tick = 0;
    ch.loop_counter = -1;
    ch.stop_request = 0;
    ch.current = -1;
    return 1;
}

s32 StartAnimChannel(platform::Hwnd hwnd, s32 number, s32 channel, s32 mode, s32 alternate) {
    const s32 loaded = alternate != -1 && Settings.hair == 0 ? alternate : number;
    // A channel from the script outside the table, negative ones too.
    if (!ValidChannel(channel)) {
        ShowOverflowBox(hwnd, channel);
        return 0;
    }
    char path[kPathSize];
    FormatText(path, "%s\\anim%02d.anm", InstallMode == 0 ? DiscDataFolder : DataFolder, loaded / kAnimFileEntries);
    u32 length = 0;
    if (LoadArchiveEntry(hwnd, &g_entry_buffer, &length, path, loaded % kAnimFileEntries) == 0) return 0;
    if (LoadAnimChannelEntry(channel, g_entry_buffer, length) == 0) return 0;
    StoreAnimChannelParams(number, channel, mode, alternate);
    return 1;
}

void TickAnimChannels() {
    if (WindowMinimised != 0 || SessionLockCount != 0 || BacklogOpen != 0) return;
    const u32 now = static_cast<u32>(TickCounter);
    for (s32 c = 0; c < kAnimChannelCount; ++c) {
        AnimChannel& ch = AnimChannelTable[c];
        if (ch.current < 0 || ch.frame_count == 0) continue;
        if (ch.current >= ch.frame_count) {
            // A play starts outside any loop an earlier play left unfinished.
            ch.current = static_cast<s16>(ch.frame_count - 1);
            ch.loop_counter = -1;
        } else if (now - ch.last_tick < ch.frames[ch.current].duration) {
            continue;
        }
        const s32 shown = NextFrame(ch);
        ch.last_tick = now;
        ch.current = static_cast<s16>(shown);
        const AnimFrame& f = ch.frames[shown];
        if (SceneDrawsAnimation(c)) DrawCell(MainWindow, ch, f);
        if (ch.stop_request != 0 && ((f.flags & kAnimStopPoint) != 0 || shown == 0)) StopAnimChannel(MainWindow, c);
    }
}

void RequestAnimStop(platform::Hwnd, s32 channel) {
    if (ValidChannel(channel) && AnimChannelTable[channel].current != -1) AnimChannelTable[channel].stop_request = 1;
}

void StopAnimChannel(platform::Hwnd, s32 channel) {
    if (!ValidChannel(channel)) return;
    AnimChannelTable[channel].stop_request = 0;
    AnimChannelTable[channel].current = -1;
}

void StopAnimChannelNow(platform::Hwnd hwnd, s32 channel) {
    if (!ValidChannel(channel) || AnimChannelTable[channel].current == -1) return;
    StopAnimChannel(hwnd, channel);
    const AnimChannel& ch = AnimChannelTable[channel];
    if (SceneDrawsAnimation(channel) && ch.frame_count != 0) DrawCell(hwnd, ch, ch.frames[0]);
}

void StoreAnimChannelParams(s32 number, s32 channel, s32 mode, s32 alternate) {
    if (!ValidChannel(channel)) return;
    AnimChannelParams[channel] = AnimChannelParamsRecord{static_cast<s16>(number), static_cast<s16>(channel),
                                                         static_cast<s16>(mode), static_cast<s16>(alternate)};
}

void ResetAnimChannelTables() {
    for (AnimChannelParamsRecord& p : AnimChannelParams) p = AnimChannelParamsRecord{};
    for (AnimChannel& ch : AnimChannelTable) ch.current = -1;
}

void ResetAnimChannelsState() {
    for (AnimChannel& ch : AnimChannelTable) ch = AnimChannel{};
    for (AnimChannelParamsRecord& p : AnimChannelParams) p = AnimChannelParamsRecord{};
    if (g_entry_buffer != nullptr) FreeMem(MainWindow, g_entry_buffer);
    g_entry_buffer = nullptr;
}

}  // namespace velmora
