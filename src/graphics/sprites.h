// The sprites that stand on the background: a table of 32 records drawn in
// table order, shown, replaced, removed, blinked and tinted by key, and the
// redraw of a rectangle of the scene (background, sprites, filter overlay)
// that every scene change ends in.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kSpriteSlots = 32;
constexpr size_t kSpriteRecordSize = 32;

// Sixteen signed 16-bit fields, in the order they are stored.
struct SpriteRecord {
    s16 x = -1;  // or a PositionPreset code while y is -1
    s16 y = -1;
    s16 width = -1;
    s16 height = -1;
    s16 picture = -1;  // pall number, the show's offset included
    s16 key = -1;      // 0: none, never found by key
    s16 blend = -1;    // non-zero: alpha blend, 0: copy
    s16 visibility = -1;  // 0 always, 1 only with "hair" on, 2 pasted onto the panning picture
    s16 kind = -1;        // 0 transient; 1 and 2 shown without drawing
    s16 variant = -1;     // non-zero: the number follows the "hint" setting
    s16 target_x = -1;
    s16 target_y = -1;
    s16 motion_speed = -1;
    s16 motion_class = -1;
    s16 alpha = -1;
    s16 fade = -1;
};
// The state of a record filled with 0xFF bytes: every field -1.
constexpr SpriteRecord kUnusedSpriteRecord{};

void ReadSpriteRecord(const u8* bytes, SpriteRecord* record);
void WriteSpriteRecord(const SpriteRecord& record, u8* bytes);

struct SpriteTableState {
    SpriteRecord records[kSpriteSlots];
    s32 count = 0;  // records from count on are unused
    Image pictures[kSpriteSlots];
    Rect bounds[kSpriteSlots];  // the opaque part of each picture
};
extern SpriteTableState SpriteTable;

// Positions travel packed: (y << 16) | (x & 0xFFFF), both halves signed.
constexpr s32 PackPosition(s32 x, s32 y) {
    return static_cast<s32>((static_cast<u32>(y) << 16) | (static_cast<u32>(x) & 0xFFFFu));
}
constexpr s32 PositionX(s32 packed) { return static_cast<s16>(static_cast<u32>(packed) & 0xFFFFu); }
constexpr s32 PositionY(s32 packed) { return static_cast<s16>(static_cast<u32>(packed) >> 16); }

// The place of a picture of width x height by preset code on the canvas.
s32 ResolvePositionPreset(s32 code, s32 width, s32 height);

struct SpriteFields {
    s32 picture = 0;
    s32 x = 0;
    s32 y = 0;
    s32 width = 0;
    s32 height = 0;
    s32 key = 0;
    s32 blend = 0;
    s32 visibility = 0;
    s32 kind = 0;
    s32 variant = 0;
    s32 alpha = 255;
};
// The new record's index, or -1 when the table is full.
s32 AddSpriteRecord(const SpriteFields& fields);
// The index of the record with the key, overwritten; -1 when there is none.
s32 ReplaceSpriteRecord(const SpriteFields& fields);
s32 DeleteSpriteRecord(s32 index);
s32 GetSpritePos(s32 index);
Rect GetSpriteRect(s32 index);

// A show's arguments; the defaults are the standard show of the commands.
struct SpriteShow {
    s32 x = 1;
    s32 y = -1;
    s32 picture = 0;
    s32 key = 0;
    s32 blend = 1;
    s32 visibility = 0;
    s32 paste_skip = 0;
    s32 kind = 0;
    s32 replace = 0;
    s32 present = 1;
    s32 offset = 0;
    s32 variant = 0;
    s32 no_redraw = 0;
    s32 blur = 0;  // 0 none, else the speed index + 1
    s32 alpha = 255;
};
// 1 when the sprite was shown or recorded; 0 when the engine stopped or the
// table is full.
s32 ShowSprite(platform::Hwnd hwnd, const SpriteShow& show);
s32 RemoveSprite(platform::Hwnd hwnd, s32 key);
void ClearSprites(platform::Hwnd hwnd, s32 fade);
void DiscardSprites();
s32 BlinkSprite(platform::Hwnd hwnd, s32 tenths, s32 key);
void SetSpriteTint(platform::Hwnd hwnd, s32 mode);
s32 ApplySpriteFilters(s32 index);
void DrawSprites(s32 surface, s32 first, s32 last, Rect clip);
void NoOpHook();
void RedrawSceneRect(platform::Hwnd hwnd, s32 surface, Rect rect, s32 present);
// The per-pass refresh of a live background, called by every wait loop.
void RefreshDirtyScene();

// Every record unused and the count 0; the pictures stay.
void EmptySpriteRecords();
// Releases every sprite picture and empties the table.
void ReleaseSpritePictures();

}  // namespace velmora
