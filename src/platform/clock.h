// The millisecond clock (u32, wraps) and sleeping, through the backend so the
// headless backend's virtual clock sees every read.
#pragma once
#include "base/types.h"

namespace velmora::platform {

u32 Milliseconds();
void SleepFor(u32 ms);
// Seconds since 1970 (UTC); scripted on the headless backend.
s64 CalendarSeconds();

// Signed distance from `since` to `now`, correct across the 2^32 wrap.
inline s32 ClockDiff(u32 now, u32 since) { return static_cast<s32>(now - since); }

}  // namespace velmora::platform
