// Path resolution. The engine writes paths as "%s\name" in CP932; on disk they
// are any bytes (UTF-8 as a rule) with '/' separators, and a game folder copied
// from a Windows disc may differ in letter case, so each component is matched
// case-insensitively.
//
// The two forms convert without loss: a native character that has no CP932
// form of its own (an accented letter outside the set, an emoji, a byte that
// is not UTF-8, a backslash, which the engine reads as a separator) is carried
// in the engine path as a code of the CP932 user-defined area (lead bytes 0xF0
// to 0xF9), through a table kept here for the life of the process, and turned
// back when the path is opened.
#pragma once
#include <string>
#include <string_view>

namespace velmora::platform {

// Turns an engine path into the native path that exists, or, when it does not
// exist yet, the native path with every existing leading component resolved
// (so a file can be created beside existing ones).
std::string ResolvePath(const char* engine_path);

// The engine form of a native path (CP932, separators kept as '/'), and back.
std::string EnginePathFromNative(std::string_view native);
std::string NativePathFromEngine(std::string_view engine_path);
// An engine text (a path or a message naming one) as the player reads it:
// UTF-8, with the replacement mark where a carried character stands.
std::string DisplayTextFromEngine(std::string_view engine_text);

// Follows a chain of symbolic links from `native` to the file it names (which
// need not exist yet). `native` itself when it is no link.
std::string FollowLinks(const std::string& native);

bool FileExists(const char* engine_path);
bool DeleteFileAt(const char* engine_path);
bool CreateFolder(const char* engine_path);
// A folder only the user may enter (mode 0700); false when it exists.
bool CreatePrivateFolderAt(const char* engine_path);
// Removes an empty folder.
bool RemoveFolderAt(const char* engine_path);

// Forgets the carried characters (tests).
void ResetPathTable();

}  // namespace velmora::platform
