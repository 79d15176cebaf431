/*
 * Holds the script at a point until time passes, a sound ends or the player acts, while the window
 * stays alive. The waits loop over a short sleep, the message pump, the animations and a redraw,
 * then test their own ending conditions. Input arrives in shared flags (ClickRequest,
 * CancelRequest, KeyLatches, WheelLatch) that outlive a pass, so the message wait calls
 * WaitKeysReleased before and after its loop to keep one press from counting twice. EngineState 3
 * ends a wait early, and most waits also heed WaitCancelFlag. Demo skips set DemoAborted, which
 * makes later timed and sound waits return at once.
 */
#include "frame/window_state.h"
#include "script/waits.h"

#include <algorithm>

#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/sprites.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "text/backlog_viewer.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

// In milliseconds. WaitSinceMark counts from it without moving it, so several waits can share one
// mark.
u32 TimeMark = 0;
// In TickCounter units, not milliseconds; compare it through TicksReached.
s32 AutoModeDeadline = 0;
s32 SoundWaitActive = 0;
// Raised by one pass of the click wait and acted on by a later one. While it is set, character
// delays return at once.
s32 BacklogCloseRequest = 0;

namespace {

using namespace platform;

// Indexed by "autolong" + 1, so a setting of -1 picks 10 ticks and 8 picks 60.
constexpr s32 kAutoDelayTicks[10] = {10, 20, 25, 30, 35, 40, 45, 50, 55, 60};
// Indexed by the text speed after its offset: 0 shows text without delay, and higher numbers are
// slower.
constexpr u32 kCharacterDelayMs[10] = {0, 3, 6, 12, 24, 36, 48, 60, 72, 84};
constexpr u32 kNumpad2 = VK_NUMPAD0 + 2;
constexpr u32 kNumpad8 = VK_NUMPAD0 + 8;

// The system buttons each wait turns off while it runs (-1 leaves one alone),
// in the order hide, skip, auto, backlog, voice replay. The backlog view and a
// replayed voice would run on under a wait that cannot serve them.
struct ButtonSet {
    s32 hide, skip, automatic, backlog, voice;
};
constexpr ButtonSet kTimedWaitButtons{-1, -1, -1, 0, -1};
constexpr ButtonSet kSoundWaitButtons{0, -1, 0, 0, 0};
constexpr ButtonSet kBgmWaitButtons{-1, -1, 0, 0, 0};

void DisableButtons(Hwnd hwnd, const ButtonSet& b) {
    UpdateSystemButtons(hwnd, b.hide, b.skip, b.automatic, b.backlog, b.voice);
}

// Turns the same buttons on again, each subject to its own rule.
void EnableButtons(Hwnd hwnd, const ButtonSet& b) {
    // A button turned off (0) becomes 1 and an untouched one stays -1, so kTimedWaitButtons turns
    // into -1, -1, -1, 1, -1.
    auto on = [](s32 v) { return v == 0 ? 1 : -1; };
    UpdateSystemButtons(hwnd, on(b.hide), on(b.skip), on(b.automatic), on(b.backlog), on(b.voice));
}

// The high bit means down, which makes the signed result negative. This state follows the messages
// already pumped, so a loop on it must keep pumping.
bool KeyDown(u32 vk) { return GetKeyState(vk) < 0; }
// Reads the key as it is now, even when another program has the keyboard; callers that care test
// HasFocus first.
bool AsyncDown(u32 vk) { return GetAsyncKeyState(vk) < 0; }
bool HasFocus() { return GetFocus() != kNoWindow; }

// The right button counts as skipping only under mouse setting 2; under the other settings
// CancelRequest has a different meaning.
bool SkipConditionHolds() {
    return SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
}

// Waits that honour a demo skip only outside it or while it is abortable.
bool SkipHonoured() { return DemoMode == 0 || DemoAbortable != 0; }

bool TextCountsAsRead(Hwnd hwnd) { return IsTextRead(hwnd) != 0 || SceneReplayMode != 0; }

// Tick deadlines are compared by difference, as the millisecond ones are.
bool TicksReached(s32 deadline) {
    // The unsigned subtraction may wrap without harm, and its sign tells the order while the two
    // are less than 2^31 ticks apart. With deadline 100, counter 99 gives -1 (not yet) and 100
    // gives 0 (reached).
    return static_cast<s32>(static_cast<u32>(TickCounter) - static_cast<u32>(deadline)) >= 0;
}

// The product is formed in 64 bits so that a large argument cannot overflow a signed int: 15
// tenths give 1500 ms.
u32 TenthsToMs(s32 tenths) { return static_cast<u32>(static_cast<s64>(tenths) * 100); }

// The head of every wait pass: sleep, pump, animate, refresh. Returns the
// pump's result.
s32 WaitPass(Hwnd hwnd) {
    // Gives up the processor between passes; without it the loop would keep a core busy.
    SleepFor(1);
    s32 pumped = PumpOnceAndCheckQuit(hwnd);
    TickAnimChannels();
    RefreshDirtyScene();
    return pumped;
}

// Ctrl and the arrows exclude each other: a non-zero ctrl_mode tests Ctrl and ignores the arrows,
// zero does the reverse.
bool AnyReleaseKeyHeld(s32 ctrl_mode, s32 with_esc) {
    static constexpr u32 kAlways[] = {VK_NEXT, VK_PRIOR, VK_SPACE, VK_RETURN, VK_NUMPAD0, VK_HOME, VK_END};
    static constexpr u32 kArrows[] = {kNumpad8, kNumpad2, VK_DOWN, VK_UP};
    for (u32 vk : kAlways) {
        if (KeyDown(vk)) return true;
    }
    if (ctrl_mode != 0) {
        if (AsyncDown(VK_CONTROL)) return true;
    } else {
        for (u32 vk : kArrows) {
            if (KeyDown(vk)) return true;
        }
    }
    return with_esc != 0 && KeyDown(VK_ESCAPE);
}

// Latches the keys that are down now; with arrows, notes the last arrow found.
void PollAdvanceKeys(Hwnd hwnd, bool arrows, u32* arrow) {
    // Ctrl held over unread text actively clears the flag, so a skip begun on read text stops
    // here. With Ctrl up the flag keeps its value.
    if (AsyncDown(VK_CONTROL)) CtrlSkipFlag = TextCountsAsRead(hwnd) ? 1 : 0;
    struct KeyLatch {
        u32 vk;
        s32 KeyLatchSet::*latch;
    };
    static constexpr KeyLatch kKeys[] = {
        {VK_RETURN, &KeyLatchSet::enter}, {VK_ESCAPE, &KeyLatchSet::esc},     {VK_SPACE, &KeyLatchSet::space},
        {VK_PRIOR, &KeyLatchSet::page_up}, {VK_NEXT, &KeyLatchSet::page_down}, {VK_END, &KeyLatchSet::end},
        {VK_HOME, &KeyLatchSet::home},     {VK_NUMPAD0, &KeyLatchSet::numpad0},
    };
    for (const KeyLatch& k : kKeys) {
        if (AsyncDown(k.vk)) KeyLatches.*k.latch = 1;
    }
    if (!arrows) return;
    // Later entries overwrite earlier ones, so with Left and Down both held, Down is reported.
    for (u32 vk : {VK_RIGHT, VK_LEFT, VK_UP, VK_DOWN}) {
        if (AsyncDown(vk)) *arrow = vk;
    }
}

// Returns the arrow pressed, or VK_DOWN for other endings, so a caller cannot tell Down from a
// click. The input flags it tests are not cleared here; a second wait would end at once unless
// WaitKeysReleased or the like runs between them.
u32 AdvanceWait(Hwnd hwnd, s32 esc_ends, bool arrows) {
    u32 arrow = 0;
    for (;;) {
        SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
        // Tested before animating and drawing, so a stopped engine gets no further frame from this
        // loop.
        if (EngineState == 3) return VK_DOWN;
        TickAnimChannels();
        RefreshDirtyScene();
        bool focus = HasFocus();
        if (focus) PollAdvanceKeys(hwnd, arrows, &arrow);
        if (AutoMode != 0 && TicksReached(AutoModeDeadline)) return VK_DOWN;
        if (WaitCancelFlag != 0) {
            WaitCancelFlag = 0;
            return VK_DOWN;
        }
        if (CancelRequest != 0) {
            // In these two scenarios the right button leaves the viewer, ahead of what the mouse
            // setting would do.
            if (ScriptPosition.scenario == 6 || ScriptPosition.scenario == 7) {
                ViewerExitFlag = 1;
                return VK_DOWN;
            }
            if (Settings.mouse == 4) {
                MinimiseGame(hwnd);
                return VK_DOWN;
            }
        }
        const KeyLatchSet& k = KeyLatches;
        // Esc needs both the caller's consent and the focus; the other latches end the wait even
        // if they were set before the focus was lost.
        bool ends = SkipMode != 0 || k.enter != 0 || (k.esc != 0 && esc_ends != 0 && focus) || k.space != 0 ||
                    CtrlSkipFlag != 0 || k.numpad0 != 0 || k.page_up != 0 || k.page_down != 0 || k.end != 0 ||
                    k.home != 0 || ClickRequest != 0 || CancelRequest != 0 || arrow != 0;
        if (ends) return arrow != 0 ? arrow : VK_DOWN;
    }
}

// The end of a message: the read mark, the voice cut and the indicator.
void FinishMessage(Hwnd hwnd) {
    if (NoReadMarkRender == 0) MarkTextRead(hwnd, 1);
    if (Settings.vcancelstop != 0) StopSound(hwnd, 1, 0);
    HideWaitIndicator(hwnd, 1);
}

}  // namespace

// True tells the click wait to leave the message at once, which happens only for setting 2 on read
// text. The other settings act here and the wait goes on.
bool RunRightButtonAction(Hwnd hwnd, bool read) {
    switch (Settings.mouse) {
        case 2: return read;
        case 3: HideTextWindowUntilInput(hwnd); break;
        case 4: MinimiseGame(hwnd); break;
        case 5: BacklogStepUp(hwnd); break;
        case 9:
            if (CurrentVoiceId != -1) PlaySoundById(hwnd, CurrentVoiceId, -1, 0, 1);
            break;
        default: break;  // 1 is taken as a click below; 0, 6, 7 and 8 do nothing
    }
    return false;
}

namespace {

// What one pass of the click wait decided.
enum class ClickPass { Wait, EndTest, Leave };

// The wheel, the arrows, clicks and the right button, once the window can
// take input. Sets *to_last when the pass goes on with its last step.
ClickPass ClickWaitKeysAndButtons(Hwnd hwnd, bool read, bool* to_last) {
    // Needs both bits: down now, and pressed since the previous call. A key that is merely still
    // down does not page again.
    auto pressed = [](u32 vk) { return (static_cast<u16>(GetAsyncKeyState(vk)) & 0x8001) == 0x8001; };
    // WheelLatch is 1 for a turn up, 0 for a turn down and -1 for none.
    if (WheelLatch == 1 || pressed(VK_UP)) {
        BacklogStepUp(hwnd);  // opens the backlog or pages back
        WheelLatch = -1;
    } else if (BacklogOpen != 0 && (WheelLatch == 0 || pressed(VK_DOWN))) {
        BacklogStepDown(hwnd);
        WheelLatch = -1;
    }
    // A turn down with the backlog open was used up above, so one that gets here counts as a
    // click.
    if (MessageDrawing == 0 && (WheelLatch == 0 || ClickRequest != 0 || KeyLatches.enter != 0 || KeyDown(VK_SPACE))) {
        // 1 means a click is to be reported and 2 that it has come. The request flags stay set
        // here and are dealt with after the loop.
        if (ClickWaitResult == 1) {
            ClickWaitResult = 2;
            return ClickPass::EndTest;
        }
        ClickRequest = 0;
        KeyLatches.enter = 0;
        WheelLatch = -1;
        if (BacklogOpen == 0) return ClickPass::EndTest;
        *to_last = true;  // clicks do not advance the story under the backlog
        return ClickPass::Wait;
    }
    WheelLatch = -1;
    if (CancelRequest == 0 && KeyLatches.esc == 0) return ClickPass::Wait;
    if (ClickWaitResult == 1) {
        ClickWaitResult = 2;
        return ClickPass::EndTest;
    }
    // The first right click or Esc only stops auto or skip mode; the action of the mouse setting
    // needs another one.
    if (AutoMode != 0 || SkipMode != 0) {
        AutoMode = 0;
        SkipMode = 0;
        CancelRequest = 0;
        KeyLatches.esc = 0;
        UpdateSystemButtons(hwnd, -1, 1, 1, 1, 1);
        *to_last = true;
        return ClickPass::Wait;
    }
    if (BacklogOpen != 0) {
        // While the left button is down the cancel is dropped and the backlog stays open.
        if (!KeyDown(VK_LBUTTON)) {
            BacklogCloseRequest = 1;
            ClickRequest = 0;
        }
        CancelRequest = 0;
        KeyLatches.esc = 0;
        *to_last = true;
        return ClickPass::Wait;
    }
    // Leaving here keeps CancelRequest set, so under setting 2 the skip condition still holds for
    // the next message.
    if (RunRightButtonAction(hwnd, read)) return ClickPass::Leave;
    CancelRequest = 0;
    KeyLatches.esc = 0;
    ClickRequest = 0;
    if (Settings.mouse == 1) ClickRequest = 1;  // taken as a click on the next pass
    return ClickPass::Wait;
}

// Auto mode counts from the end of the voice: the deadline is set once
// there is no voice, or it has stopped.
void ArmAutoDeadline(Hwnd hwnd, bool* armed) {
    // Sets the deadline once per message; `armed` belongs to the caller's loop. It runs with auto
    // mode off too, so switching auto on late may find the deadline already past.
    if (*armed || (CurrentVoiceId != -1 && IsSoundPlaying(hwnd, 1) != 0)) return;
    AutoModeDeadline = TickCounter + GetAutoModeDelay(Settings.autolong);
    *armed = true;
}

// One pass of the click wait after the pump: the backlog, input, auto mode.
ClickPass ClickWaitInput(Hwnd hwnd, bool read, bool* armed) {
    bool to_last = false;
    // Clearing the cancel first keeps the press that closed the backlog from also running the
    // right button action.
    if (BacklogCloseRequest != 0) {
        CancelRequest = 0;
        CloseBacklog(hwnd);
        to_last = true;
    } else if (!IsIconic(MainWindow) && GetActiveWindow() != kNoWindow) {
        ClickPass pass = ClickWaitKeysAndButtons(hwnd, read, &to_last);
        if (pass != ClickPass::Wait) return pass;
    }
    if (!to_last && AutoMode != 0 && MessageBoxOpen == 0) {
        if (MinimiseState != 0) return ClickPass::Wait;
        // A voice that ended during this pass's pump starts the delay now,
        // not with the deadline of the message's start.
        ArmAutoDeadline(hwnd, armed);
        bool held = WindowMinimised != 0 || SessionLockCount != 0 || !TicksReached(AutoModeDeadline);
        // Even after the deadline, a voice still playing holds the page.
        if (!held && IsSoundPlayingOnce(hwnd, 1) == 0) return ClickPass::EndTest;
    }
    if (MinimiseState != 0 || BacklogOpen != 0) return ClickPass::Wait;
    // The input step resets the latch, so a turn pending here normally came in while that step was
    // left out, as with an inactive window.
    return WheelLatch != -1 ? ClickPass::EndTest : ClickPass::Wait;
}

}  // namespace

// Waits for the keys to come up, then drops the latches and clicks they left. A non-zero ctrl_mode
// covers Ctrl and its skip flag, with_esc covers Esc and the right button. An engine stop returns
// early and leaves the flags as they are.
void WaitKeysReleased(Hwnd hwnd, s32 ctrl_mode, s32 with_esc, s32 animate) {
    SleepFor(1);
    // Key states follow pumped messages, so one pump must come before the first test.
    PumpOnceAndCheckQuit(hwnd);
    if (EngineState == 3) return;
    for (;;) {
        if (animate != 0) {
            TickAnimChannels();
            RefreshDirtyScene();
        }
        // Without focus the key-up messages go elsewhere and a key could seem held for good, so
        // the loop gives up.
        if (!HasFocus() || !AnyReleaseKeyHeld(ctrl_mode, with_esc)) break;
        SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
        if (EngineState == 3) return;
    }
    // Cleared after the loop, because the pumping inside it can latch the same keys again.
    KeyLatches.numpad0 = 0;
    KeyLatches.home = 0;
    KeyLatches.end = 0;
    KeyLatches.page_down = 0;
    KeyLatches.page_up = 0;
    KeyLatches.space = 0;
    KeyLatches.enter = 0;
    if (ctrl_mode != 0) CtrlSkipFlag = 0;
    if (with_esc != 0) {
        KeyLatches.esc = 0;
        CancelRequest = 0;
    }
    ClickRequest = 0;
}

void WaitForAdvance(Hwnd hwnd, s32 esc_ends) { AdvanceWait(hwnd, esc_ends, false); }

u32 WaitForAdvanceOrArrow(Hwnd hwnd, s32 esc_ends) { return AdvanceWait(hwnd, esc_ends, true); }

// Returns 1 when the time ran out and 0 when the wait was cut short.
s32 TimedWait(Hwnd hwnd, s32 tenths, s32 click_ends) {
    u32 end = Milliseconds() + TenthsToMs(tenths);
    if (DemoAborted != 0) return 0;
    DisableButtons(hwnd, kTimedWaitButtons);
    bool holding = false;  // minimised or locked on the previous pass
    u32 held_since = 0;
    s32 result = 0;
    for (;;) {
        s32 pumped = WaitPass(hwnd);
        bool skipped = (SkipHonoured() && SkipConditionHolds()) || DemoAborted != 0;
        bool clicked = click_ends != 0 && (ClickRequest != 0 || CancelRequest != 0 || KeyLatches.enter != 0);
        if (skipped || pumped == 0 || (EngineState != 3 && clicked)) {
            // A skip or click that comes on a pass after the end still reports 1, as the clock
            // decides.
            result = ElapsedSince(end) > 0 ? 1 : 0;
            break;
        }
        if (EngineState == 3) break;
        if (WaitCancelFlag != 0) {
            WaitCancelFlag = 0;
            break;
        }
        u32 now = Milliseconds();
        // Minimised or locked time is not counted.
        if (WindowMinimised != 0 || SessionLockCount != 0) {
            // The first held pass only notes the time; later ones push the end by the time since
            // the pass before. Held passes at 1000, 1010 and 1025 ms move the end by 10 + 15 = 25
            // ms.
            if (holding) end += now - held_since;
            holding = true;
            held_since = now;
        } else {
            holding = false;
        }
        if (ClockDiff(now, end) > 0) {
            result = 1;
            break;
        }
    }
    // The loop has no return, so its endings all pass here and the backlog button comes back on.
    EnableButtons(hwnd, kTimedWaitButtons);
    return result;
}

u32 MarkTime() {
    TimeMark = Milliseconds();
    return TimeMark;
}

// Work done since the mark counts towards the wait. With a mark at 1000 ms and 5 tenths, a call at
// 1300 waits about 200 ms, and one at 1600 returns after a single pass. Minimised time is counted,
// unlike in TimedWait.
void WaitSinceMark(Hwnd hwnd, s32 tenths) {
    u32 end = TimeMark + TenthsToMs(tenths);
    for (;;) {
        s32 pumped = WaitPass(hwnd);
        if (pumped == 0 || EngineState == 3) return;
        if (ClockDiff(Milliseconds(), end) >= 0) return;
        if (SkipHonoured() && SkipConditionHolds()) {
            // Skipping one wait of a demo gives up the rest of it.
            if (DemoMode != 0) DemoAborted = 1;
            return;
        }
        if (DemoAborted != 0) return;
    }
}

// Positive once `t` is past and negative before it.
s32 ElapsedSince(u32 t) { return ClockDiff(Milliseconds(), t); }

// Holds a finished message until it may be left. A non-zero page_full lets the page turn while the
// voice is still playing. If ClickWaitResult is already 2 on entry, the click has come and the
// call returns without setting the read mark.
void WaitForClickAtMessageEnd(Hwnd hwnd, s32 page_full) {
    ClickWaitState = 0;
    if (ClickWaitResult == 2) return;
    if (ClickWaitResult == 1 && (ClickRequest != 0 || CancelRequest != 0)) {
        ClickWaitResult = 2;
        return;
    }
    // Taken once, before FinishMessage sets the mark; asked again later, a message new to the
    // player could count as read.
    bool read = TextCountsAsRead(hwnd);
    // Skipping passes only read text.
    if (ResumeRerunFlag == 0 && read &&
        (SkipMode != 0 || CtrlSkipFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2))) {
        MarkTextRead(hwnd, 1);
        if (Settings.vcancelstop != 0) StopSound(hwnd, 1, 0);
        return;
    }

    ResumeRerunFlag = 0;  // the re-run after a system screen ends here
    SkipMode = 0;         // unread text stops the skip button
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), -1, -1, 1, -1, -1);
    UpdateSystemButtons(hwnd, 1, 1, 1, 1, 1);
    if (Settings.mouse == 1) CancelRequest = 0;
    // Clicks are ignored while this is set, so it must be 0 before the loop.
    MessageDrawing = 0;
    // A key still held from the previous message would otherwise end this one at once.
    WaitKeysReleased(hwnd, 1, 1, 1);
    ClickWaitState = 2;

    bool armed = false;
    for (;;) {
        SleepFor(1);
        // Runs before the pump, so a message without a voice gets its deadline on the first pass.
        ArmAutoDeadline(hwnd, &armed);
        ClickPass pass;
        if (SkipConditionHolds() && BacklogOpen == 0) {
            // A skip satisfies a click that is to be reported. Otherwise, on unread text, the
            // release wait clears CtrlSkipFlag, so the test after the pass no longer sees Ctrl and
            // a voice can still hold the page.
            if (ClickWaitResult == 1) {
                ClickWaitResult = 2;
            } else if (!read) {
                // Ctrl-skipping stops at unread text until the keys are up.
                WaitKeysReleased(hwnd, 1, 0, 1);
            }
            pass = ClickPass::EndTest;
        } else {
            PumpOnceAndCheckQuit(hwnd);
            // A stop or an entered system screen ends the wait whatever the
            // voice is doing.
            if (EngineState == 3 || WaitCancelFlag != 0) break;
            // Animations stand still under the open backlog, but the redraw goes on to show it.
            if (BacklogOpen == 0) TickAnimChannels();
            RefreshDirtyScene();
            pass = ClickWaitInput(hwnd, read, &armed);
        }
        if (pass == ClickPass::Leave) {
            ClickWaitState = 0;
            FinishMessage(hwnd);
            return;
        }
        if (pass == ClickPass::Wait) continue;
        // A voice that must be heard out overrules a click or the auto deadline, but not a skip or
        // a click already reported as 2.
        bool voice_holds = page_full == 0 && IsWaitingForVoice(hwnd, 1) != 0;
        if (!SkipConditionHolds() && voice_holds && ClickWaitResult != 2) continue;
        break;
    }
    ClickWaitState = 0;
    // The latches last only when ClickWaitResult is 2; otherwise the release wait below clears
    // both, unless the engine stops first.
    if (ClickWaitResultWanted != 0) {
        KeyLatches.enter = 1;
        KeyLatches.space = 1;
    }
    ClickRequest = 0;
    // Ctrl is left out, so holding it carries the skip on into the next message.
    if (ClickWaitResult != 2) WaitKeysReleased(hwnd, 0, 1, 1);
    FinishMessage(hwnd);
}

// The base delay grows by one percent per character shown. With "autolong" 4 the index is 5 and
// the base 40, so 50 characters give 40 + 40 * 50 / 100 = 60 ticks.
s32 GetAutoModeDelay(s32 autolong) {
    // Widened before the addition so that the largest setting cannot overflow; values outside the
    // table go to its nearest end.
    s64 index = std::clamp<s64>(static_cast<s64>(autolong) + 1, 0, 9);
    s64 base = kAutoDelayTicks[index];
    return static_cast<s32>(base + base * CharactersShown / 100);
}

// Paces the text between characters. It leaves click and key flags set, so after a click the
// following characters also come without delay until something clears them.
void WaitCharacterDelay(Hwnd hwnd) {
    if (BacklogCloseRequest != 0) return;
    if (BacklogOpen == 0) TickAnimChannels();
    RefreshDirtyScene();
    bool clicked = ClickRequest != 0 || KeyLatches.enter != 0 || KeyLatches.space != 0 ||
                   (CancelRequest != 0 && Settings.mouse == 1);
    bool no_delay = SkipConditionHolds() || (clicked && IsWaitingForVoice(hwnd, 1) == 0);
    if (!no_delay) {
        // The offset counts double: speed 4 with offset 1 gives index 6, which is 48 ms.
        s64 index = std::clamp<s64>(static_cast<s64>(Settings.speed) + 2 * static_cast<s64>(MessageSpeedOffset), 0, 9);
        u32 end = Milliseconds() + kCharacterDelayMs[index];
        while (ClockDiff(Milliseconds(), end) < 0) {
            SleepFor(1);
            if (PumpOnceAndCheckQuit(hwnd) == 0 || EngineState == 3 || WaitCancelFlag != 0) return;
            if (BacklogOpen == 0) TickAnimChannels();
            RefreshDirtyScene();
            // While the voice must be heard out, clicks do not hurry the text.
            if (IsWaitingForVoice(hwnd, 1) == 0) {
                bool cancel = CancelRequest != 0 && (Settings.mouse == 2 || Settings.mouse == 1);
                if (cancel || ClickRequest != 0 || CtrlSkipFlag != 0 || KeyLatches.enter != 0 ||
                    KeyLatches.space != 0)
                    break;
            }
            if (CancelRequest != 0 && Settings.mouse == 3) {
                HideTextWindowUntilInput(hwnd);
            } else if (CancelRequest != 0 && Settings.mouse == 4) {
                MinimiseGame(hwnd);
            }
        }
    }
    // Text does not advance while minimised or locked.
    while (WindowMinimised != 0 || SessionLockCount != 0) {
        // Pumping must go on here, or the window could not be restored.
        SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
        if (EngineState == 3 || WaitCancelFlag != 0) return;
    }
}

// Channel -1 stands for the sound effects together, other values for one channel.
void WaitSoundEnd(Hwnd hwnd, s32 channel, s32 stop_after) {
    if (DemoAborted != 0) return;
    SoundWaitActive = 1;
    // Drops an earlier click, which would cut the sound on the first pass.
    ClickRequest = 0;
    DisableButtons(hwnd, kSoundWaitButtons);
    for (;;) {
        s32 pumped = WaitPass(hwnd);
        s32 playing = channel == -1 ? IsAnySoundEffectPlayingOnce(hwnd) : IsSoundPlayingOnce(hwnd, channel);
        if (playing == 0) break;
        bool click = WheelLatch == 0 || ClickRequest != 0 || KeyDown(VK_RETURN) || KeyDown(VK_SPACE);
        if (DemoMode != 0) {
            // In a demo that cannot be aborted, neither skips nor clicks end the wait.
            if (DemoAbortable != 0) {
                if (SkipConditionHolds()) DemoAborted = 1;
                if (Settings.wwait == 0 && click) {
                    DemoAborted = 1;
                    break;
                }
                if (DemoAborted != 0) break;
            }
        } else {
            if (SkipConditionHolds()) break;
            // With "wwait" on a click does not cut the sound.
            if (Settings.wwait == 0 && click) break;
            if (CancelRequest != 0 && Settings.mouse == 3) {
                HideTextWindowUntilInput(hwnd);
            } else if (CancelRequest != 0 && Settings.mouse == 4) {
                MinimiseGame(hwnd);
            }
        }
        if (pumped == 0 || EngineState == 3) break;
        if (WaitCancelFlag != 0) {
            WaitCancelFlag = 0;
            break;
        }
    }
    // Applies however the wait ended. With -1 the voice on channel 1 is stopped as well as the
    // effects.
    if (stop_after != 0) {
        if (channel == -1) {
            StopSound(hwnd, 1, 0);
            StopSoundEffects(hwnd);
        } else {
            StopSound(hwnd, channel, 0);
        }
    }
    SoundWaitActive = 0;
    EnableButtons(hwnd, kSoundWaitButtons);
}

void WaitBgmEnd(Hwnd hwnd) {
    if (DemoAborted != 0) return;
    SoundWaitActive = 1;
    ClickRequest = 0;
    DisableButtons(hwnd, kBgmWaitButtons);
    // A looping track would not end by itself, so the loop is lifted before waiting.
    EndBgmLoop();
    // While minimised or locked the wait goes on even after the music has ended.
    while (IsSoundPlaying(hwnd, 0) != 0 || WindowMinimised != 0 || SessionLockCount != 0) {
        s32 pumped = WaitPass(hwnd);
        if (SkipConditionHolds()) break;
        if (pumped == 0 || EngineState == 3) break;
        if (WaitCancelFlag != 0) {
            WaitCancelFlag = 0;
            break;
        }
        if (ClickWaitResult == 0 && CancelRequest != 0) {
            if (Settings.mouse == 3) HideTextWindowUntilInput(hwnd);
            else if (Settings.mouse == 4) MinimiseGame(hwnd);
        }
    }
    // Runs on a natural end and on a cut alike, so no track counts as current afterwards.
    CurrentBgmTrack = -1;
    StopBgm(hwnd);
    SoundWaitActive = 0;
    EnableButtons(hwnd, kBgmWaitButtons);
}

void ResetWaitsState() {
    TimeMark = 0;
    AutoModeDeadline = 0;
    SoundWaitActive = 0;
    BacklogCloseRequest = 0;
}

}  // namespace velmora
