// The file wrappers every file access of the program goes through, with the
// insert-disc prompt, and two small helpers of the system report.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "frame/engine_state.h"

namespace velmora {

// An open file: a descriptor of the machine, kInvalidGameFile for none.
using GameFile = int;
constexpr GameFile kInvalidGameFile = -1;

constexpr s32 kOpenRead = 0;
constexpr s32 kOpenWrite = 1;
constexpr s32 kOpenCreateNew = 2;
constexpr s32 kSeekBegin = 0;
constexpr s32 kSeekCurrent = 1;
constexpr s32 kSeekEnd = 2;

// The path of the archive being opened (CP932); the fatal and warning texts
// name it.
extern char PathBuffer[kPathSize];

// Mode 0 opens an existing file for reading; when it is missing and
// `no_prompt` is 0 the player is asked for the game disc until Cancel.
// Mode 1 opens for writing, creating a missing file, never truncating.
// Mode 2 creates a new file for writing and fails when one exists.
GameFile OpenGameFile(const char* path, s32 mode, s32 no_prompt);
s32 CloseGameFile(GameFile file);
// The size in bytes, -1 on error.
s64 GetGameFileSize(GameFile file);
// The last-write time in seconds since 1970 (UTC); 0 on error.
s32 GetGameFileWriteTime(GameFile file, s64* seconds);
// 1 when bytes were read (a short read counts), 0 when none were. Without
// `no_fatal` a failure after some bytes raises the read error. `read_out`,
// when given, receives the number of bytes read.
s32 ReadGameFile(GameFile file, void* buffer, u32 length, s32 no_fatal, u32* read_out = nullptr);
// `length` in: bytes to write; out: bytes written. 1 when all were written.
s32 WriteGameFile(GameFile file, const void* buffer, u32* length);
// Moves by the 64-bit distance (high:low) from the origin; the new position,
// or -1 on error (an unknown origin included).
s64 SeekGameFile(GameFile file, u32 low, s32 high, s32 whence);

// "folder\name" into `out`; false (and `out` empty) when it does not fit:
// a path is refused, never cut.
bool JoinPath(char* out, size_t size, const char* folder, const char* name);

// Puts `size` bytes in place of the file at `path` so that the file is always
// whole, old or new: written to a temporary file beside it (beside the target
// when `path` is a symbolic link, so the link stays), flushed to disk and
// renamed over it. With `keep_as`, the file found there is first kept under
// that name in the same folder (replacing an older copy). On failure the old
// file stays and the platform's last error says why.
enum class ReplaceResult : u8 { Done, CannotCreate, CannotWrite };
ReplaceResult ReplaceGameFile(const char* path, const u8* data, size_t size, const char* keep_as);

// The bytes available to the caller on the volume holding `root`.
s32 GetDiskFreeBytes(const char* root, u64* out);
// "999B", "0.97KB", "14.3MB", "117MB" (decimal thresholds, binary units).
void FormatByteSize(u64 value, char* out, size_t size);

// Makes file calls fail as a damaged disc or a full one would, for tests and
// fuzzing: opens for reading of a file that exists (EACCES), reads (EIO),
// writes (ENOSPC). 0 turns it off; a reset does too.
constexpr u32 kFailOpenRead = 1;
constexpr u32 kFailRead = 2;
constexpr u32 kFailWrite = 4;
void SetFileFailuresForTest(u32 failures);

void ResetFilesState();

}  // namespace velmora
