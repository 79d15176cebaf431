/*
 * Models the window system's clipboard with an open flag and one owned memory block, and passes
 * the text on to the backend. A caller fills a block, then opens, sets and closes; emptying and
 * setting fail while the clipboard is not open. Through StepFails the backend can make a step fail
 * on purpose.
 */
#include "platform/clipboard.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/sjis.h"
#include "platform/backend.h"

namespace velmora::platform {

struct MemoryBlockRecord {
    std::vector<char> bytes;
    u32 locks = 0;
};

namespace {

bool g_open = false;
MemoryBlock g_data = nullptr;

bool StepFails(ClipboardStep step) { return HasBackend() && CurrentBackend().ClipboardStepFails(step); }

}  // namespace

MemoryBlock GlobalAlloc(size_t size) {
    if (StepFails(ClipboardStep::Alloc)) return nullptr;
    MemoryBlock block = new (std::nothrow) MemoryBlockRecord;
    if (block == nullptr) return nullptr;
    // Filling the vector can still throw although the record was allocated with nothrow; the
    // record is then freed and the caller sees the same null.
    try {
        block->bytes.assign(size, '\0');
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    }
    return block;
}

char* GlobalLock(MemoryBlock block) {
    if (block == nullptr || StepFails(ClipboardStep::Lock)) return nullptr;
    ++block->locks;
    return block->bytes.data();
}

void GlobalUnlock(MemoryBlock block) {
    if (block != nullptr && block->locks > 0) --block->locks;
}

void GlobalFree(MemoryBlock block) { delete block; }

bool OpenClipboard(Hwnd) {
    // Opening does not nest: a second call fails until CloseClipboard.
    if (g_open || StepFails(ClipboardStep::Open)) return false;
    g_open = true;
    return true;
}

bool EmptyClipboard() {
    if (!g_open || StepFails(ClipboardStep::Empty)) return false;
    GlobalFree(g_data);
    g_data = nullptr;
    return true;
}

bool SetClipboardData(MemoryBlock block) {
    if (!g_open || block == nullptr || block->bytes.empty() || StepFails(ClipboardStep::Set)) return false;
    // The text ends at its terminator, or at the block's end without one.
    const char* text = block->bytes.data();
    const size_t length = strnlen(text, block->bytes.size());
    // The backend is told before anything is freed, so a failure keeps the old content and leaves
    // the new block with the caller.
    if (!HasBackend() || !CurrentBackend().SetClipboardText(SjisToUtf8(std::string_view(text, length)))) return false;
    // Setting the block already held must not free it, or g_data would dangle.
    if (g_data != block) GlobalFree(g_data);
    g_data = block;
    return true;
}

bool CloseClipboard() {
    if (!g_open) return false;
    g_open = false;
    return true;
}

std::string ClipboardText() {
    if (g_data == nullptr) return std::string();
    return std::string(g_data->bytes.data(), strnlen(g_data->bytes.data(), g_data->bytes.size()));
}

void ResetClipboard() {
    g_open = false;
    GlobalFree(g_data);
    g_data = nullptr;
}

}  // namespace velmora::platform
