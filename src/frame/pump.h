// The one-message pump every wait goes through, the run state, the
// confirmation of the player's quit and return requests, timer 1, the wheel
// latch, the random generator and the cursor routines.
#pragma once
#include "base/types.h"
#include "platform/input.h"
#include "platform/win_defs.h"

namespace velmora {

// 0 running, 2 a request waits for confirmation, 3 stop, 4 confirmed movie skip.
extern s32 EngineState;
// 0 quit, 1 main menu, 2 first extra menu, 3/4 second extra menu, 5 movie skip.
extern s32 ReturnTarget;
extern s32 TickCounter;
extern s32 ShakeMode;
extern s32 ShakeStepTick;
extern s32 IndicatorBlinkTick;
extern s32 ClickWaitState;
extern s32 WheelLatch;
extern u32 OldWheelMessage;
// Set once the queue has handed out WM_QUIT.
extern s32 QuitReceived;
// The random generator's two words; never reseeded while the program runs.
constexpr u32 kRandomSeed0 = 0x93713175u;
constexpr u32 kRandomSeed1 = 0x57131739u;
extern u32 RandomState[2];

constexpr u32 BacklogScrollMessage = 0x468;
constexpr u32 kCursorNormal = 320;
constexpr u32 kCursorAuto = 321;
constexpr u32 kCursorSkip = 322;

s32 PumpOneMessage();
s32 PumpOnceAndCheckQuit(platform::Hwnd hwnd);
void OnTimerTick(platform::Hwnd hwnd, u32 message, platform::uptr id, u32 time);
void RegisterOldWheelMessage();
void LatchWheel(u32 message, platform::uptr wparam);
u32 RandomBelow(u32 n);
// cursor kNoCursor: the program cursor by mode; 1: the wait cursor.
void UpdateCursor(platform::Hwnd hwnd, platform::Cursor cursor);
s32 ForceCursorVisible(s32 show);
s32 TimesSixteen(s32 x);

// The confirmation kind asked for each ReturnTarget.
s32 ConfirmKindForTarget(s32 target);

void ResetPumpState();

}  // namespace velmora
