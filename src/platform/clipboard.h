// The clipboard as the window system's calls give it: a moveable memory block
// is allocated and locked, the text copied in; then the clipboard is opened,
// emptied and given the block as CF_TEXT (it owns the block from then on),
// and closed. Each step can fail as it can there; the backend is told the
// text (as UTF-8) when it is set.
#pragma once
#include <cstddef>
#include <string>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

struct MemoryBlockRecord;
using MemoryBlock = MemoryBlockRecord*;

// A zero-filled block of `size` bytes; nullptr when it cannot be had.
MemoryBlock GlobalAlloc(size_t size);
// The block's bytes while locked; nullptr on failure.
char* GlobalLock(MemoryBlock block);
void GlobalUnlock(MemoryBlock block);
void GlobalFree(MemoryBlock block);

bool OpenClipboard(Hwnd owner);
bool EmptyClipboard();
// The block holds a CP932 text; on success the clipboard owns it.
bool SetClipboardData(MemoryBlock block);
bool CloseClipboard();

// What the clipboard holds (CP932), for tests.
std::string ClipboardText();

void ResetClipboard();

}  // namespace velmora::platform
