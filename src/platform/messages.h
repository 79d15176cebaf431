// The message queue of the window thread: posted and input messages in order,
// then the quit request, then paint, then timers, as the window system
// delivers them. Timers are coalesced: a timer that came due (however late)
// yields one WM_TIMER until it is taken, then re-arms from the time it was
// taken.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

bool PostMessage(Hwnd hwnd, u32 message, uptr wparam, sptr lparam);
void PostQuitMessage(s32 exit_code);
// Filter: hwnd kNoWindow takes any window; min = max = 0 takes every message.
bool PeekMessage(Msg* msg, Hwnd hwnd, u32 min, u32 max, u32 remove);
// Waits (sleeping 1 ms a pass) until a message arrives. Returns 0 for WM_QUIT.
s32 GetMessage(Msg* msg, Hwnd hwnd, u32 min, u32 max);
bool TranslateMessage(const Msg* msg);
sptr DispatchMessage(const Msg* msg);
// Calls the window procedure at once (everything runs on one thread).
sptr SendMessage(Hwnd hwnd, u32 message, uptr wparam, sptr lparam);
sptr DefWindowProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam);

// Timers: with a procedure, WM_TIMER carries it in lparam and DispatchMessage
// calls it; without one the window procedure gets WM_TIMER.
uptr SetTimer(Hwnd hwnd, uptr id, u32 elapse_ms, TimerProc proc);
bool KillTimer(Hwnd hwnd, uptr id);

// Registered message names share one number space from 0xC000.
u32 RegisterWindowMessage(const char* name);

// The information of the message most recently taken from the queue.
u32 GetMessageTime();
Point GetMessagePos();

// Number of messages waiting (posted and input) - for tests and the pump bench.
size_t QueuedMessageCount();

// Reads the backend's raw events into the queue; every peek does this first.
void PollBackendEvents();

// Used by the window table.
void KillTimersOf(Hwnd hwnd);
void DropMessagesOf(Hwnd hwnd);

// Clears the queue, the timers, the quit request and the registered names.
void ResetMessages();

}  // namespace velmora::platform
