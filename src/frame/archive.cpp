/*
 * Finds, reads and unpacks single entries of the data archives. A load by picture id forms the
 * archive path in PathBuffer, turns the id into a file number and an entry index, reads the raw
 * entry into the shared ArchiveEntryBuffer and passes it to the PNG decoder; other entries go
 * through DecodeArchiveEntry. The next read overwrites the shared buffer, so an entry must be
 * decoded before another one is read.
 */
#include "frame/archive.h"

#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/lzss.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/settings.h"
#include "graphics/png.h"
#include "script/variables.h"
#include "text/fonts.h"

namespace velmora {

u8* ArchiveEntryBuffer = nullptr;
size_t ArchiveEntryBufferSize = 0;

namespace {

// The entry-size table of the archive being looked up; only grows.
std::vector<u8> g_size_table;

// The destination of LoadHelpText's entry; only grows.
u8* g_help_text_buffer = nullptr;

// Keeps a buffer that is already large enough. When growing fails, the pointer and the size keep
// their former values, so the two still agree.
bool GrowEntryBuffer(platform::Hwnd hwnd, size_t size) {
    if (ArchiveEntryBuffer != nullptr && ArchiveEntryBufferSize >= size) return true;
    void* grown = GrowBuffer(hwnd, ArchiveEntryBuffer, size);
    if (grown == nullptr) return false;
    ArchiveEntryBuffer = static_cast<u8*>(grown);
    ArchiveEntryBufferSize = size;
    return true;
}

}  // namespace

bool ReadArchiveEntryHeader(const u8* raw, size_t raw_size, ArchiveEntryHeader* out) {
    if (raw == nullptr || raw_size < kEntryHeaderSize) return false;
    ByteReader r(raw, raw_size);
    // The flags take bytes 0 and 1 and the length bytes 2 to 5, together the six of
    // kEntryHeaderSize.
    out->flags = r.U16();
    out->length = r.U32();
    return r.ok();
}

s32 AllocArchiveBuffers(platform::Hwnd hwnd) { return GrowEntryBuffer(hwnd, kEntryBufferInitialSize) ? 1 : 0; }

void FreeArchiveBuffers(platform::Hwnd hwnd) {
    if (ArchiveEntryBuffer != nullptr) FreeMem(hwnd, ArchiveEntryBuffer);
    if (g_help_text_buffer != nullptr) FreeMem(hwnd, g_help_text_buffer);
    ArchiveEntryBuffer = nullptr;
    ArchiveEntryBufferSize = 0;
    g_help_text_buffer = nullptr;
    // The swap gives the table's memory back; clear() would keep the capacity.
    std::vector<u8>().swap(g_size_table);
}

// Offsets count from the file's current position, not from its beginning. With count 3 and sizes
// 100, 0 and 50, the table ends at 4 + 12 = 16, and entry 2 starts at 16 + 100 = 116 with 50
// bytes.
u32 SeekArchiveEntry(platform::Hwnd hwnd, s32 entry, GameFile file, s32 no_fatal) {
    if (entry < 0) return 0;
    s64 start = SeekGameFile(file, 0, 0, kSeekCurrent);
    s64 file_size = GetGameFileSize(file);
    if (start < 0 || file_size < 0) return 0;

    // The count first, so that the table is read only as far as the file holds it.
    u8 head[4];
    u32 got = 0;
    // Read with no_fatal set, so that this function decides by its own no_fatal whether a failure
    // raises the message. A short read counts as no entry and is tested apart.
    if (!ReadGameFile(file, head, sizeof head, 1, &got)) {
        if (!no_fatal) FatalError(hwnd, kFatalFileRead, PathBuffer);
        return 0;
    }
    if (got < sizeof head) return 0;
    s32 count = ReadS32(head);
    // Since entry is not negative, this also turns away a zero or negative count, which makes the
    // unsigned cast below sound.
    if (entry >= count) return 0;
    u64 table_end = 4 + 4 * static_cast<u64>(count);
    if (static_cast<u64>(start) + table_end > static_cast<u64>(file_size)) return 0;

    // The table is needed only up to the wanted entry, as later sizes do not affect its offset.
    u64 table_bytes_wide = 4 * (static_cast<u64>(entry) + 1);
    if (table_bytes_wide > 0x7FFFFFFF) return 0;
    u32 table_bytes = static_cast<u32>(table_bytes_wide);
    if (g_size_table.size() < table_bytes) g_size_table.resize(table_bytes);
    // Taken after the resize, which may move the table.
    const u8* sizes = g_size_table.data();
    if (!ReadGameFile(file, g_size_table.data(), table_bytes, 1, &got)) {
        if (!no_fatal) FatalError(hwnd, kFatalFileRead, PathBuffer);
        return 0;
    }
    if (got < table_bytes) return 0;

    // An entry of size 0 stands for the nearest earlier one that has data: in the example above,
    // entry 1 yields entry 0, at offset 16 with 100 bytes. If there is none before it, the result
    // is 0.
    s32 k = entry;
    while (k >= 0 && ReadU32(sizes + 4 * k) == 0) --k;
    if (k < 0) return 0;
    u64 offset = table_end;
    for (s32 i = 0; i < k; ++i) offset += ReadU32(sizes + 4 * i);
    u32 size = ReadU32(sizes + 4 * k);
    // Summed in 64 bits, so large sizes cannot wrap round and pass the test.
    if (static_cast<u64>(start) + offset + size > static_cast<u64>(file_size)) return 0;

    if (SeekGameFile(file, static_cast<u32>(start + offset), static_cast<s32>((start + offset) >> 32), kSeekBegin) < 0)
        return 0;
    return size;
}

u32 ReadArchiveEntry(platform::Hwnd hwnd, const char* path, s32 entry) {
    if (path == nullptr) return 0;
    // The path is kept in PathBuffer for later messages. The path formatters return PathBuffer
    // itself, and then there is nothing to copy.
    if (path != PathBuffer) CopyText(PathBuffer, sizeof PathBuffer, path);
    if (entry < 0) return 0;
    GameFile file = OpenGameFile(path, kOpenRead, 0);
    if (file == kInvalidGameFile) return 0;
    u32 size = SeekArchiveEntry(hwnd, entry, file, 0);
    u32 got = 0;
    // The tests run in this order: the size must be known before the buffer grows, and the buffer
    // must hold it before the read. A read cut short by the end of the file fails through got.
    if (size == 0 || !GrowEntryBuffer(hwnd, size) || !ReadGameFile(file, ArchiveEntryBuffer, size, 0, &got) ||
        got != size) {
        CloseGameFile(file);
        return 0;
    }
    CloseGameFile(file);
    return size;
}

// The raw bytes must not overlap *destination, as memcpy needs separate ranges. An entry of
// unpacked length 0 succeeds without touching *destination, so callers go by the length and not by
// the pointer.
s32 DecodeArchiveEntry(platform::Hwnd hwnd, u8** destination, u32* length, const u8* raw, u32 raw_size) {
    ArchiveEntryHeader head;
    if (destination == nullptr || !ReadArchiveEntryHeader(raw, raw_size, &head)) {
        FatalError(hwnd, kFatalFileRead, "");
        return 0;
    }
    const u8* payload = raw + kEntryHeaderSize;
    u32 payload_size = raw_size - kEntryHeaderSize;
    // Checked before anything is allocated: kinds not read here, and lengths
    // the payload cannot give.
    bool lzss = (head.flags & kEntryLzss) != 0;
    // An unpacked entry must match its payload exactly: 106 raw bytes leave 100 after the head, so
    // the length must be 100. PNG entries are refused here and are loaded through
    // LoadArchiveImage.
    if ((head.flags & (kEntryPng | kEntryUnreadKinds)) != 0 ||
        (lzss && head.length > LzssMaxExpansion(payload_size)) || (!lzss && head.length != payload_size)) {
        FatalError(hwnd, kFatalFileRead, "");
        return 0;
    }
    if (head.length != 0) {
        void* grown = GrowBuffer(hwnd, *destination, head.length);
        if (grown == nullptr) return 0;
        *destination = static_cast<u8*>(grown);
        if (lzss) {
            if (!DecodeLzss(*destination, head.length, payload, payload_size)) {
                FatalError(hwnd, kFatalFileRead, "");
                return 0;
            }
        } else {
            std::memcpy(*destination, payload, head.length);
        }
    }
    if (length != nullptr) *length = head.length;
    return 1;
}

s32 LoadArchiveEntry(platform::Hwnd hwnd, u8** destination, u32* length, const char* path, s32 entry) {
    u32 size = ReadArchiveEntry(hwnd, path, entry);
    if (size == 0) return 0;
    return DecodeArchiveEntry(hwnd, destination, length, ArchiveEntryBuffer, size);
}

s32 LoadArchiveImage(platform::Hwnd hwnd, Image* image, const char* path, s32 entry) {
    u32 size = ReadArchiveEntry(hwnd, path, entry);
    if (size == 0) return 0;
    ArchiveEntryHeader head;
    // Either of the two PNG bits is enough. The length in the head is not used for pictures; the
    // decoder gets the payload size from the entry size.
    if (!ReadArchiveEntryHeader(ArchiveEntryBuffer, size, &head) || (head.flags & kEntryPng) == 0) {
        FatalError(MainWindow, kFatalFileRead, "");
        return 0;
    }
    return DecodePngToImage(hwnd, PathBuffer, ArchiveEntryBuffer + kEntryHeaderSize, size - kEntryHeaderSize, image);
}

// Id 1500 lies in file 1 and ids 2000 to 3023 in file 2; id 3030 gives 1030 / 1024 + 2 = 3.
s32 GetArchiveFileNumber(s32 id) {
    if (id < 1000) return 0;
    if (id < 2000) return 1;
    return (id - 2000) / 1024 + 2;
}

// The place within the file that GetArchiveFileNumber names: 1500 gives 500, and 3030 gives 1030 %
// 1024 = 6. The -1 for a negative id is refused by ReadArchiveEntry.
s32 GetArchiveEntryIndex(s32 id) {
    if (id < 0) return -1;
    if (id < 1000) return id;
    if (id < 2000) return id - 1000;
    return (id - 2000) % 1024;
}

const char* FormatCgArchivePath(platform::Hwnd hwnd, s32 id, s32 mark_seen) {
    FormatText(PathBuffer, "%s\\gall%d.dat", DataFolder, GetArchiveFileNumber(id));
    if (mark_seen && id >= 2000) {
        s32 x = id - 2000;
        // Two neighbouring ids share one bit, and 32 ids share one variable. Id 2070 gives x = 70,
        // variable 100 + 2 = 102 and bit 35 % 16 = 3, the same as id 2071. From id 5200 on, x / 32
        // reaches 100 and a warning is shown in place of a mark.
        if (x / 32 < 100) SetVarBits(100 + x / 32, 1u << ((x / 2) % 16), 1);
        else ShowWarning(hwnd, kWarningCgFlag, "GRP");
    }
    return PathBuffer;
}

const char* FormatPartsArchivePath(platform::Hwnd, s32 id) {
    FormatText(PathBuffer, "%s\\pall%d.dat", DataFolder, GetArchiveFileNumber(id));
    return PathBuffer;
}

const char* FormatHelpArchivePath() {
    FormatText(PathBuffer, "%s\\thelp.dat", DataFolder);
    return PathBuffer;
}

s32 LoadCgImage(platform::Hwnd hwnd, s32 id, s32 mark_seen, Image* image) {
    // The seen mark is made while the path is formed, before the entry is read.
    return LoadArchiveImage(hwnd, image, FormatCgArchivePath(hwnd, id, mark_seen), GetArchiveEntryIndex(id));
}

s32 LoadPartsImage(platform::Hwnd hwnd, s32 id, Image* image) {
    return LoadArchiveImage(hwnd, image, FormatPartsArchivePath(hwnd, id), GetArchiveEntryIndex(id));
}

s32 LoadHelpImage(platform::Hwnd hwnd, s32 index, Image* image) {
    return LoadArchiveImage(hwnd, image, FormatHelpArchivePath(), index);
}

// `out` must have room for kHelpTextSize bytes; on failure it holds an empty string.
s32 LoadHelpText(platform::Hwnd hwnd, s32 index, char* out) {
    if (out == nullptr) return 0;
    out[0] = '\0';
    u32 length = 0;
    if (!LoadArchiveEntry(hwnd, &g_help_text_buffer, &length, FormatHelpArchivePath(), index)) return 0;
    // The entry is text without a terminator of its own. One byte more than
    // the room is kept, so the cut sees whether a character runs past it.
    char text[513];
    size_t n = length < sizeof text - 1 ? length : sizeof text - 1;
    // With an empty entry the help buffer may still be null, which memcpy must not be given.
    if (n != 0) std::memcpy(text, g_help_text_buffer, n);
    text[n] = '\0';
    // A double-byte character at bytes 510 and 511 would end at 512, so the text is cut to 510.
    // Had byte 511 not been kept, the lead byte would count as a single character and stay behind
    // as a half.
    text[SjisCutLength(text, 511)] = '\0';
    CopyText(out, kHelpTextSize, ExpandTextMacros(text));
    return 1;
}

void ResetArchiveState() { FreeArchiveBuffers(platform::kNoWindow); }

}  // namespace velmora
