// The waits that commands, the message renderer and the interface run on the
// window thread: every pass sleeps 1 ms, pumps one message, steps the
// animation channels and refreshes the scene, then tests its own ends.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The millisecond time stored by MarkTime.
extern u32 TimeMark;
// The TickCounter value at which auto mode advances.
extern s32 AutoModeDeadline;
// 1 while a sound or music wait runs.
extern s32 SoundWaitActive;
// Set when the player asks to leave the backlog view during a wait; cleared
// by CloseBacklog.
extern s32 BacklogCloseRequest;

// Waits until the keys that end waits are up, then clears their latches.
// With ctrl_mode Ctrl counts (and CtrlSkipFlag is cleared), without it the
// arrows; with with_esc Esc counts (and its latch and CancelRequest clear).
void WaitKeysReleased(platform::Hwnd hwnd, s32 ctrl_mode, s32 with_esc, s32 animate);
// Waits for any click, key or skip; the latches are left set.
void WaitForAdvance(platform::Hwnd hwnd, s32 esc_ends);
// The same, also ended by an arrow key: returns that key, else VK_DOWN.
u32 WaitForAdvanceOrArrow(platform::Hwnd hwnd, s32 esc_ends);
// 1 when the time ran out, 0 when the wait ended early.
s32 TimedWait(platform::Hwnd hwnd, s32 tenths, s32 click_ends);
u32 MarkTime();
void WaitSinceMark(platform::Hwnd hwnd, s32 tenths);
// Milliseconds since t, across the wrap of the clock.
s32 ElapsedSince(u32 t);
// page_full 1: the renderer waits because the page is full, and the voice
// does not hold the wait.
void WaitForClickAtMessageEnd(platform::Hwnd hwnd, s32 page_full);
// The right button's action in the click wait, by the "mouse" setting; read:
// the current text counts as read. True when the wait is to be left at once.
bool RunRightButtonAction(platform::Hwnd hwnd, bool read);
// The auto-mode delay in timer ticks for an "autolong" value.
s32 GetAutoModeDelay(s32 autolong);
void WaitCharacterDelay(platform::Hwnd hwnd);
// channel -1: the effect channels 2 and 3 (and stop_after also stops the
// voice).
void WaitSoundEnd(platform::Hwnd hwnd, s32 channel, s32 stop_after);
void WaitBgmEnd(platform::Hwnd hwnd);

void ResetWaitsState();

}  // namespace velmora
