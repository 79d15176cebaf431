// The Help menu's update check: one small text file fetched from the maker's
// server, split into three lines and compared with the game's release label.
// It only answers whether a newer release is offered.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The folder URL the version file is fetched from (a build setting, empty by
// default: there is then nothing to check).
extern char DownloadBaseUrl[260];
// The version file's name, from the product's string table.
constexpr const char* kVersionFile = "velmoraver.txt";
// Bytes of the reply that are read.
constexpr size_t kVersionReplyBytes = 1000;
constexpr const char* kUpdateUserAgent = "VER TEXT";

s32 CheckForUpdate(platform::Hwnd hwnd);
s32 DownloadVersionFile(platform::Hwnd hwnd, const char* name, char** line1, char** line2, char** line3);
// Each out pointer is set as soon as its line is copied; the caller frees them.
s32 SplitThreeLines(platform::Hwnd hwnd, const char* text, char** line1, char** line2, char** line3);
s32 IsNewerVersion(platform::Hwnd hwnd, const char* line1, const char* line2, const char* line3, const char* label);

// The numbers the check reads, as the C library reads them in the C locale:
// a whole number (leading blanks, a sign, saturating at the 64-bit limits)
// and a decimal one (no number reads as 0).
s64 ParseWholeNumber(const char* text);
double ParseDecimalNumber(const char* text);

void ResetUpdateCheckState();

}  // namespace velmora
