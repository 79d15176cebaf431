// The button menu: the modal wait over the script buttons, with the focus
// moved by the pointer and the arrow keys, clicks and keys that choose, and
// sliders dragged under the mouse capture, which set a volume as they move.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/window_state.h"
#include "graphics/compose.h"
#include "graphics/transitions.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "text/buttons.h"
#include "text/fonts.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

namespace {

using namespace platform;

// The last table entry; its thumbnail slot decides in ClickStep whether a cancel redraws the
// focused button.
constexpr s32 kReferenceEntry = kScriptButtonCount - 1;
constexpr s32 kLoadScreenScenario = 2;
constexpr s32 kSaveScreenScenario = 3;
constexpr s32 kButtonScreenOverSprites = 5;  // GameStarted of button-screen kind 3
// The numeric pad's digits stand in for the arrow keys.
constexpr u32 kNumpad2 = VK_NUMPAD0 + 2;
constexpr u32 kNumpad4 = VK_NUMPAD0 + 4;
constexpr u32 kNumpad6 = VK_NUMPAD0 + 6;
constexpr u32 kNumpad8 = VK_NUMPAD0 + 8;
// The settings screen learns of a screen-mode switch from word 10.
constexpr s32 kScreenModeWord = 10;
constexpr u32 kScreenModeBits = 0xF000;
constexpr s32 kResultWindowMode = 10;
constexpr s32 kResultFullScreen = 9;
constexpr s32 kNamedCategories = 4;

// GetKeyState follows the messages this thread has taken from its queue, so the result changes
// only as the menu loop pumps.
bool Down(u32 vk) { return GetKeyState(vk) < 0; }

// Down and pressed since the previous query; every key is asked each pass,
// so none keeps a stale press.
bool PressedAny(std::initializer_list<u32> keys) {
    bool any = false;
    // The query stands to the left of the ||; with `any` first, the keys after a hit would be
    // skipped and keep their press for a later pass.
    for (u32 vk : keys) any = (static_cast<u16>(GetAsyncKeyState(vk)) & 0x8001) == 0x8001 || any;
    return any;
}

// Reads the table before checking usability, so i has to be a valid index.
bool KeyTarget(s32 i) {
    const s32 type = ButtonTable[i].type;
    return (type == kButtonFourStates || type == kButtonThreeStates || type == kButtonSlider) && IsButtonUsable(i);
}

// The next usable button after k, wrapping; k itself when there is none.
s32 NextButton(s32 k) {
    // The scan starts behind k and comes to k last, so a lone usable button finds itself.
    const s32 start = k < 0 ? 0 : k + 1;
    for (s32 n = 0; n < kScriptButtonCount; ++n) {
        const s32 i = (start + n) % kScriptButtonCount;
        if (KeyTarget(i)) return i;
    }
    return k;
}

s32 PreviousButton(s32 k) {
    if (k < 0) return NextButton(-1);
    const s32 start = std::min(k, kScriptButtonCount) - 1;
    for (s32 n = 0; n < kScriptButtonCount; ++n) {
        // The remainder of a negative number is negative in C++, hence the second step: from
        // button 0 the start is -1, which becomes the last index.
        const s32 i = ((start - n) % kScriptButtonCount + kScriptButtonCount) % kScriptButtonCount;
        if (KeyTarget(i)) return i;
    }
    return k;
}

Rect HitRect(s32 i) {
    const ButtonEntry& b = ButtonTable[i];
    return Rect{b.hitX, b.hitY, b.hitX + b.hitW, b.hitY + b.hitH};
}

// While this holds, buttons are still drawn but not presented.
bool SceneOffScreen() { return ScenePreparing != 0 || SceneHidden != 0; }

// The old focus drawn plain, the new one in its state, and both presented
// together: their hit rectangles and pictures.
void RedrawFocusChange(Hwnd hwnd, s32 a, s32 b, s32 state) {
    Rect area;
    MakeEmptyRect(&area);
    for (s32 i : {a, b}) {
        if (i < 0 || i >= kScriptButtonCount) continue;
        const ButtonEntry& e = ButtonTable[i];
        const Rect hit = HitRect(i);
        // The hit rectangle and the picture are set separately and need not cover each other, so
        // both go into the area.
        UnionIntoRect(&area, hit.left, hit.top, hit.right, hit.bottom);
        UnionIntoRect(&area, e.destX, e.destY, e.destX + e.w, e.destY + e.h);
    }
    // With a equal to b just the pressed state changed, and drawing the button plain first would
    // be wasted.
    if (a != b && a >= 0) DrawScriptButton(hwnd, a, kButtonNormal, 0);
    if (b >= 0) DrawScriptButton(hwnd, b, state, 0);
    if (!SceneOffScreen() && !IsEmptyRect(area)) PresentTextRect(area);
}

// The pointer alone decides the focus. An arrow key moves the pointer to the middle of the next
// button, and the hit test that follows finds it there, so mouse and keyboard cannot disagree.
void HoverStep(Hwnd hwnd) {
    if (GetActiveWindow() == kNoWindow || MessageBoxOpen != 0) return;
    ButtonMenuState& m = ButtonMenu;
    if (GetFocus() != kNoWindow) {
        s32 k = m.keyboardFocus;
        if (PressedAny({VK_UP, kNumpad8, VK_LEFT, kNumpad4})) k = PreviousButton(k);
        if (PressedAny({VK_DOWN, kNumpad2, VK_RIGHT, kNumpad6})) k = NextButton(k);
        if (k != m.keyboardFocus && k >= 0) {
            m.keyboardFocus = k;
            const ButtonEntry& b = ButtonTable[k];
            SetCursorInWindow(hwnd, b.hitX + b.hitW / 2, b.hitY + b.hitH / 2);
        }
    }
    const s32 old_focus = m.focus;
    const s32 old_pressed = m.pressed;
    const s32 hit = HitTestScriptButtons(hwnd);
    // An unusable button under the pointer is kept as the place the arrow keys go on from, though
    // it gets no focus. Off the buttons this is -1, and the next arrow key starts from the first
    // usable one.
    m.keyboardFocus = hit;
    m.focus = IsButtonUsable(hit) ? hit : -1;
    // A toggle is never shown pressed by the mouse.
    m.pressed = Down(VK_LBUTTON) && !(m.focus >= 0 && ButtonTable[m.focus].type == kButtonThreeStates) ? 1 : 0;
    if (ClickWaitResultWanted == 0 && (m.focus != old_focus || m.pressed != old_pressed))
        RedrawFocusChange(hwnd, old_focus, m.focus, kButtonHover + m.pressed);
}

// Even phases wait for the button up, odd ones for it down: 0 -> 1 -> 2 -> 3
// is a full click.
void StepPhase(s32* phase, bool down) {
    // Beginning with the button up means that a press held since before the menu does not count as
    // a click. One call moves the phase by one step at most.
    if (*phase % 2 == 0 && !down) ++*phase;
    else if (*phase % 2 == 1 && down) ++*phase;
}

void EndMenuWith(s32 result) {
    // The focus field doubles as the result, which RunButtonMenu reads when its loop has ended.
    ButtonMenu.focus = result;
    MenuWaitState = 0;
}

void ApplyMusicVolume() { SetChannelVolume(kMusicChannel, ChannelVolumes[kMusicChannel]); }

// Categories 0 and 1 are the ones VolumeText labels 総 and ＢＧＭ.
bool LinkedToMusic(const SliderState& s) { return s.linked != 0 && (s.category == 0 || s.category == 1); }

void StartDrag(Hwnd hwnd) {
    ButtonMenuState& m = ButtonMenu;
    const SliderState& s = SliderTable[m.focus];
    // The capture keeps the mouse with this window when the pointer leaves it; DragStep takes its
    // loss as the end of the drag.
    SetCapture(hwnd);
    // Kept for EndDrag, which goes back to it when the right button cancels.
    m.dragStartValue = s.value;
    m.dragging = 1;
    ShowSliderVolumeLabel(hwnd, m.focus);
    // The music leaves the settings screen's duck while it is being set.
    if (LinkedToMusic(s)) ApplyMusicVolume();
}

void SetSliderValue(Hwnd hwnd, s32 i, s32 value) {
    SliderState& s = SliderTable[i];
    // Stored before the drawing so that the button is drawn from the new value.
    s.value = value;
    DrawScriptButton(hwnd, i, kButtonPressed, 1);
    // A slider that is not linked just keeps its value for the script; there is no volume to set
    // and no label to show.
    if (s.linked == 0) return;
    SetCategoryVolume(s.category, value);
    ShowSliderVolumeLabel(hwnd, i);
}

void EndDrag(Hwnd hwnd, bool restore) {
    ButtonMenuState& m = ButtonMenu;
    const s32 i = m.focus;
    ReleaseCapture();
    if (restore && SliderTable[i].value != m.dragStartValue) SetSliderValue(hwnd, i, m.dragStartValue);
    m.dragging = 0;
    HideHint(hwnd, 0);
    if (LinkedToMusic(SliderTable[i])) ApplyMusicVolume();
    // A cancelled drag ends the menu just like a finished one, with the slider's index as the
    // result.
    EndMenuWith(i);
}

// The slider value under a canvas point; the value kept where the slider
// has no range or no hit size to measure by.
s32 SliderValueAt(s32 i, Point p) {
    const ButtonEntry& b = ButtonTable[i];
    const SliderState& s = SliderTable[i];
    const s64 range = s64{s.maximum} - s.minimum;
    const bool horizontal = b.w > b.h;
    const s64 length = horizontal ? b.hitW : b.hitH;
    // Leaves before the division by length could fail.
    if (range == 0 || length == 0) return s.value;
    // Horizontal sliders count from the left edge, others from the bottom up. With hitX 100, hitW
    // 200 and a range of 0 to 100, a pointer at x 150 gives 50 * 100 / 200 = 25.
    const s64 along = horizontal ? s64{p.x} - b.hitX : s64{b.hitY} + b.hitH - p.y;
    const s64 v = s.minimum + along * range / length;
    // Dragging past an end stops at that end. Taking the smaller and larger bound allows for a
    // slider whose minimum lies above its maximum.
    return static_cast<s32>(std::clamp<s64>(v, std::min(s.minimum, s.maximum), std::max(s.minimum, s.maximum)));
}

void DragStep(Hwnd hwnd) {
    const s32 i = ButtonMenu.focus;
    const bool held = Down(VK_LBUTTON) && GetCapture() == hwnd && GetActiveWindow() != kNoWindow;
    // Tested before the right button: once the left one is up or the capture is lost, the value
    // reached is kept.
    if (!held) return EndDrag(hwnd, false);
    if (Down(VK_RBUTTON)) return EndDrag(hwnd, true);
    const s32 value = SliderValueAt(i, PointerInCanvas(hwnd));
    if (value != SliderTable[i].value) SetSliderValue(hwnd, i, value);
}

void ClickStep(Hwnd hwnd) {
    if (MessageBoxOpen != 0) return;
    ButtonMenuState& m = ButtonMenu;
    const bool left = Down(VK_LBUTTON);
    const bool right = Down(VK_RBUTTON);
    // The phase before this pass is needed to catch the moment of the press, 1 to 2, at which a
    // slider starts; other buttons wait for the release at 3.
    const s32 left_before = LeftButtonPhase;
    if (PointerZone == 0) {
        StepPhase(&LeftButtonPhase, left);
        StepPhase(&RightButtonPhase, right);
    }
    if (GetActiveWindow() != kNoWindow) {
        const bool slider = IsButtonUsable(m.focus) && ButtonTable[m.focus].type == kButtonSlider;
        if (left_before == 1 && LeftButtonPhase == 2 && slider) {
            StartDrag(hwnd);
        } else if (LeftButtonPhase == 3 || KeyLatches.enter != 0 || Down(VK_SPACE)) {
            if (IsButtonUsable(m.focus)) {
                if (ClickWaitResultWanted == 0 && LeftButtonPhase != 3)
                    DrawScriptButton(hwnd, m.focus, kButtonPressed, 1);
                // The focus already holds the chosen index, so ending the wait is enough.
                MenuWaitState = 0;
            } else {
                CancelSkip();
                CancelAuto();
            }
            // Both latches are cleared even when no button was chosen, so one key press is not
            // acted on again in the next pass.
            KeyLatches.space = 0;
            KeyLatches.enter = 0;
            // When a click result is wanted, a click beside the buttons ends the menu too, with
            // the same result that RunButtonMenu returns for a wait ended earlier by the right
            // button.
            if (ClickWaitResultWanted != 0 && (m.focus < 0 || right)) EndMenuWith(m.firstIndex + 1);
        } else if (RightButtonPhase == 3 || (KeyLatches.esc != 0 && ClickWaitResult == 0)) {
            CancelRequest = 0;
            if (m.rightCancel != 0) {
                if (ThumbnailButtonTable[kReferenceEntry].slot == -1 && m.focus >= 0)
                    DrawScriptButton(hwnd, m.focus, kButtonNormal, 1);
                // Cancelling answers with the first index itself, so a script has to tell it from
                // a choice of that button.
                EndMenuWith(m.firstIndex);
            } else if (Settings.mouse == 3) {
                HideTextWindowUntilInput(hwnd);
            } else if (Settings.mouse == 4) {
                MinimiseGame(hwnd);
            }
        }
    }
    // Runs with the window inactive as well, so a click completed then is dropped instead of
    // acting later. A negative zone forgets a half-made click once the button is up.
    for (auto [phase, down] : {std::pair{&LeftButtonPhase, left}, std::pair{&RightButtonPhase, right}})
        if (*phase >= 3 || (PointerZone < 0 && !down)) *phase = 0;
}

const char* VolumeText(s32 which) {
    // Built once and kept for the program's life, so the returned pointers stay valid. The first
    // four stand in category order, and the named indexes below follow them.
    static const std::string texts[] = {Utf8ToSjis("総"),   Utf8ToSjis("ＢＧＭ"), Utf8ToSjis("効果音"),
                                        Utf8ToSjis("音声"), Utf8ToSjis("音量："), Utf8ToSjis("最小"),
                                        Utf8ToSjis("最大")};
    return texts[which].c_str();
}
constexpr s32 kVolumeWord = 4;
constexpr s32 kLeast = 5;
constexpr s32 kMost = 6;

}  // namespace

bool FormatSliderVolumeLabel(s32 category, char (&text)[kVolumeLabelSize]) {
    // Only the first four categories have a name to show.
    if (category < 0 || category >= kNamedCategories) return false;
    const s32 level = GetCategoryVolume(category);
    // Declared outside the choice below because the shown text may lie in it until FormatText has
    // copied it.
    char digits[16];
    const char* shown = level == 0     ? VolumeText(kLeast)
                        : level == 100 ? VolumeText(kMost)
                                       : FormatFullWidthNumber(digits, static_cast<u16>(std::clamp(level, 0, 65535)));
    // Category 1 at level 0 reads ＢＧＭ音量：最小; levels other than 0 and 100 show their number.
    FormatText(text, "%s%s%s", VolumeText(category), VolumeText(kVolumeWord), shown);
    return true;
}

void ShowSliderVolumeLabel(Hwnd hwnd, s32 i) {
    if (i < 0 || i >= kScriptButtonCount || SliderTable[i].linked == 0) return;
    char text[kVolumeLabelSize];
    if (FormatSliderVolumeLabel(SliderTable[i].category, text)) ShowHintAtButton(hwnd, i, ExpandTextMacros(text));
}

s32 HitTestScriptButtons(Hwnd hwnd) {
    if (GetActiveWindow() == kNoWindow || PointerZone != 0 || MenuWaitState != 2) return -1;
    // During a drag the slider stays the hit wherever the pointer goes.
    if (ButtonMenu.dragging != 0) return ButtonMenu.focus;
    Point p;
    if (!GetCursorPos(&p) || !ScreenToClient(hwnd, &p)) return -1;
    // Counting down lets the higher index win where hit rectangles overlap.
    for (s32 i = kScriptButtonCount - 1; i >= 0; --i) {
        const ButtonEntry& b = ButtonTable[i];
        if (b.type != kButtonFourStates && b.type != kButtonThreeStates && b.type != kButtonSlider) continue;
        if ((b.flags & kButtonHintOnly) != 0 && Settings.hint == 0) continue;
        // The rectangle is scaled to match the pointer's client coordinates. Its right and bottom
        // edges are outside, so buttons that touch do not share a pixel.
        const Rect r = ScaleRectToScreen(HitRect(i));
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
}

void ClearButtonHover(Hwnd hwnd) {
    if (MenuWaitState != 2 || ButtonMenu.focus < 0) return;
    DrawScriptButton(hwnd, ButtonMenu.focus, kButtonNormal, 1);
    // With the focus forgotten, a pointer still on the button counts as a change in the next
    // HoverStep, which draws the hover again.
    ButtonMenu.focus = -1;
    ButtonMenu.pressed = 0;
}

void EndButtonWaitForScreenMode() {
    // Ends the wait as if a button had been chosen: 10 when ScreenMode is 0, otherwise 9.
    ButtonMenu.focus = ScreenMode == 0 ? kResultWindowMode : kResultFullScreen;
    SetVarBits(kScreenModeWord, kScreenModeBits, 1);
    MenuWaitState = 0;
}

// Returns the chosen index, first_index for a cancel, first_index + 1 for a click that had to be
// reported without a button, -1 when the program is leaving, and 0 when the wait was cancelled
// from elsewhere.
s32 RunButtonMenu(Hwnd hwnd, s32 first_index, s32 no_resume_label, s32 right_cancel, s32 resume_label) {
    ClearButtonsFrom(first_index);
    // The labels keep their texts in the queue's slots; only the count goes.
    MessageQueue.count = 0;
    ButtonMenuState& m = ButtonMenu;
    m.firstIndex = first_index;
    m.rightCancel = right_cancel;
    m.keyboardFocus = -1;
    m.dragging = 0;
    if (ClickWaitResultWanted == 0) {
        HideTextWindow(-1, 1);
        ResetWindowText(hwnd, 0);
        CancelRequest = 0;
        ClickRequest = 0;
    } else if (ClickWaitResult == 2) {
        // The right button already ended the recorded wait.
        KeyLatches.space = 0;
        KeyLatches.enter = 0;
        return first_index + 1;
    }
    ShownSlotThumbnail = -100;
    // Must be set before the loop: the hit test finds nothing in another state, and the loop runs
    // as long as it stays 2.
    MenuWaitState = 2;
    // The script position moves to the resume label only outside a replay and with saving allowed,
    // so that a save made in the menu can start from there.
    if (SceneReplayMode == 0 && no_resume_label == 0 && ScriptSaveAllowed != 0 && resume_label != 0)
        ScriptPosition.label = static_cast<s16>(resume_label);
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), -1, -1, 1, -1, -1);
    UpdateCursor(hwnd, kNoCursor);

    // Checked ahead of the loop so that no pass runs when the engine is already in this state.
    if (EngineState == 3) EndMenuWith(-1);
    while (MenuWaitState == 2) {
        SleepFor(1);
        if (m.dragging != 0) {
            DragStep(hwnd);
        } else {
            HoverStep(hwnd);
            ClickStep(hwnd);
        }
        // Coming after the steps, this replaces a choice made in the same pass with -1.
        if (PumpOnceAndCheckQuit(hwnd) == 0 || WaitCancelFlag != 0 || EngineState == 3) EndMenuWith(-1);
    }
    // Taken before the focus is cleared below, which would lose it.
    s32 result = m.focus;

    const s32 scenario = ScriptPosition.scenario;
    if (EngineState != 3 && WaitCancelFlag == 0 && scenario != kLoadScreenScenario &&
        scenario != kSaveScreenScenario) {
        m.focus = -1;
        m.pressed = 0;
        // A chosen toggle stays pressed.
        if (GameStarted != kButtonScreenOverSprites && IsButtonUsable(result) &&
            (ButtonTable[result].type != kButtonThreeStates || result == first_index))
            DrawScriptButton(hwnd, result, kButtonNormal, 1);
    }
    UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, 1, -1, -1);
    if (WaitCancelFlag != 0) {
        // The cancel is used up here, so it does not end the next wait as well.
        WaitCancelFlag = 0;
        result = 0;
    }
    return result;
}

}  // namespace velmora
