// Path resolution. The engine writes paths as "%s\name" in CP932; on disk they
// are UTF-8 with '/' separators, and a game folder copied from a Windows disc
// may differ in letter case, so each component is matched case-insensitively.
#pragma once
#include <string>

namespace velmora::platform {

// Turns an engine path into the native path that exists, or, when it does not
// exist yet, the native path with every existing leading component resolved
// (so a file can be created beside existing ones).
std::string ResolvePath(const char* engine_path);

// The engine form of a native path (CP932, separators kept as '/').
std::string EnginePathFromNative(const std::string& native);

bool FileExists(const char* engine_path);
bool DeleteFileAt(const char* engine_path);
bool CreateFolder(const char* engine_path);

}  // namespace velmora::platform
