// The 16 animation channels: small cell animations (blinking eyes, moving
// mouths) loaded from the anim archives into "anmbuf" and stepped on timer
// ticks by every wait pass, each new cell copied onto the scene and
// presented at once.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kAnimChannelCount = 16;
constexpr s32 kAnimMaxFrames = 64;
constexpr s32 kAnimMaxCells = 8;
constexpr s32 kAnimFileEntries = 1024;  // entries per "anim%02d.anm"
constexpr size_t kAnmHeadSize = 6;
constexpr size_t kAnimFrameSize = 8;
constexpr u16 kAnimControlFrame = 0x1000;
constexpr u16 kAnimStopPoint = 0x100;

// One frame record. A control frame (flag 0x1000) reads its fields as the
// jump target (duration; 0 is the last frame), the loop count (x: 0 plain
// jump, -1 a random count, n the section n times) and the random range (y).
struct AnimFrame {
    u8 cell = 0;
    u8 duration = 0;  // in ticks of timer 1
    s16 x = 0;
    s16 y = 0;
    u16 flags = 0;
};

// A cell of an entry: its size and its packed BGR rows inside the entry.
struct AnmCell {
    u16 width = 0;
    u16 height = 0;
    const u8* pixels = nullptr;
};

// An unpacked anim entry as read: at most 64 frames are kept.
struct AnmEntry {
    s32 frame_count = 0;  // frames kept
    s32 cell_count = 0;
    AnimFrame frames[kAnimMaxFrames];
    AnmCell cells[kAnimMaxCells];
};

// Reads the entry field by field; false for an entry shorter than its
// frames or cells, of no frames, of more than 8 cells or a cell wider than
// "anmbuf".
bool ReadAnmEntry(const u8* data, size_t size, AnmEntry* out);

// A cell's rectangle in "anmbuf".
struct AnimCellPlace {
    s16 width = 0;
    s16 height = 0;
    s16 x = 0;
    s16 y = 0;
};

struct AnimChannel {
    s16 current = -1;  // -1 idle; the frame count while a play waits for its first tick
    u8 frame_count = 0;
    s16 last_cell = -1;  // cell count - 1
    AnimFrame frames[kAnimMaxFrames];
    AnimCellPlace cells[kAnimMaxCells];
    u32 last_tick = 0;       // TickCounter when the current frame was shown
    s32 loop_counter = -1;   // jumps still to make, -1 outside a counted loop
    s32 stop_request = 0;    // 1: stop at the next stop point or frame 0
    s32 bottom = 0;          // the "anmbuf" row below this channel's cells
};
extern AnimChannel AnimChannelTable[kAnimChannelCount];

// The start arguments of each channel, which the scene state record saves
// and replays through StartAnimChannel; all -1 when free.
struct AnimChannelParamsRecord {
    s16 animation = -1;
    s16 channel = -1;
    s16 mode = -1;
    s16 alternate = -1;
};
extern AnimChannelParamsRecord AnimChannelParams[kAnimChannelCount];

// Loads animation `number` (or `alternate` while the "hair" setting is off)
// into the channel, idle. 0 when the entry cannot be had or does not fit;
// the channel then keeps what it had.
s32 StartAnimChannel(platform::Hwnd hwnd, s32 number, s32 channel, s32 mode, s32 alternate);
// The second half of the load: an unpacked entry into the channel and its
// cells into "anmbuf".
s32 LoadAnimChannelEntry(s32 channel, const u8* data, size_t size);
// One step of every due channel; called on every wait pass.
void TickAnimChannels();
void RequestAnimStop(platform::Hwnd hwnd, s32 channel);
void StopAnimChannel(platform::Hwnd hwnd, s32 channel);
// Idle at once, resting on frame 0's cell.
void StopAnimChannelNow(platform::Hwnd hwnd, s32 channel);
void StoreAnimChannelParams(s32 number, s32 channel, s32 mode, s32 alternate);
// Every channel idle and every parameter record free.
void ResetAnimChannelTables();

// Everything back to the start, the load buffer freed (tests).
void ResetAnimChannelsState();

}  // namespace velmora
