// The one container of every data archive (an entry count, the entry sizes,
// then the entries back to back), the head of picture, scenario, help and
// animation entries, the shared entry buffer, and the picture and help
// numbering with the CG-seen marks.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "frame/files.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

// Entry head flags.
constexpr u16 kEntryLzss = 0x01;
constexpr u16 kEntryUnreadKinds = 0x02 | 0x04;
constexpr u16 kEntryPng = 0x08 | 0x10;
constexpr u32 kEntryHeaderSize = 6;

struct ArchiveEntryHeader {
    u16 flags = 0;
    u32 length = 0;  // unpacked length
};
// Reads the head of a raw entry; false when it is shorter than a head.
bool ReadArchiveEntryHeader(const u8* raw, size_t raw_size, ArchiveEntryHeader* out);

constexpr size_t kEntryBufferInitialSize = 2097152;

// The raw entry (head included) of the last ReadArchiveEntry.
extern u8* ArchiveEntryBuffer;
extern size_t ArchiveEntryBufferSize;

s32 AllocArchiveBuffers(platform::Hwnd hwnd);
void FreeArchiveBuffers(platform::Hwnd hwnd);

// With the file at the start of the archive: positions it at entry `entry`
// and returns its size, 0 when there is none.
u32 SeekArchiveEntry(platform::Hwnd hwnd, s32 entry, GameFile file, s32 no_fatal);
// Reads entry `entry` of `path` whole into ArchiveEntryBuffer; its size, or 0.
u32 ReadArchiveEntry(platform::Hwnd hwnd, const char* path, s32 entry);
// Unpacks a raw entry into *destination, grown to the unpacked length.
s32 DecodeArchiveEntry(platform::Hwnd hwnd, u8** destination, u32* length, const u8* raw, u32 raw_size);
s32 LoadArchiveEntry(platform::Hwnd hwnd, u8** destination, u32* length, const char* path, s32 entry);
// A picture entry decoded into `image`.
s32 LoadArchiveImage(platform::Hwnd hwnd, Image* image, const char* path, s32 entry);

// Picture numbers: blocks of 1000 below 2000, blocks of 1024 from 2000 on.
s32 GetArchiveFileNumber(s32 id);
s32 GetArchiveEntryIndex(s32 id);
const char* FormatCgArchivePath(platform::Hwnd hwnd, s32 id, s32 mark_seen);
const char* FormatPartsArchivePath(platform::Hwnd hwnd, s32 id);
const char* FormatHelpArchivePath();
s32 LoadCgImage(platform::Hwnd hwnd, s32 id, s32 mark_seen, Image* image);
s32 LoadPartsImage(platform::Hwnd hwnd, s32 id, Image* image);
s32 LoadHelpImage(platform::Hwnd hwnd, s32 index, Image* image);

constexpr size_t kHelpTextSize = 196;
// `out` receives at most 195 bytes of the help text and a terminating zero.
s32 LoadHelpText(platform::Hwnd hwnd, s32 index, char* out);

void ResetArchiveState();

}  // namespace velmora
