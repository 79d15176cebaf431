// Handlers of the text, choice, button and wait commands, and the state they
// own: the save caption, the viewers' rewind list and the face mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/scene_layers.h"
#include "platform/clock.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/fonts.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/name_entry.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

SaveCaptionState SaveCaption;
RewindListState RewindList;
s32 FaceMode = 0;

namespace {

using platform::Hwnd;

// Only scenarios 6 and 7 count. AppendRewindLabel records labels in these two alone, and opcode
// 108 empties the list in these two alone.
bool InViewer() { return ScriptPosition.scenario == 6 || ScriptPosition.scenario == 7; }
bool ButtonIndex(s32 i) { return i >= 0 && i < kScriptButtonCount; }
bool WindowIndex(s32 w) { return w >= 0 && w < kTextWindowCount; }

// The menus while a windowless wait runs: Save, Load and Settings as far as
// they are allowed, greyed again afterwards.
void AllowSaveLoadSettings(Hwnd hwnd) {
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), -1, -1, -1, -1, -1);
}
void GreySaveLoadSettings(Hwnd hwnd) { UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, -1, -1, -1); }

void PresentFace() {
    // PresentRect takes a width and a height, so the right and bottom edges are turned into
    // extents: a layer from x = 100 to x = 300 is presented 200 wide.
    const Rect r = FaceLayerRect();
    PresentRect(r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
}

// Text windows 0 and 1 make way for the face, or come back from it.
void HideFaceWindows() {
    HideTextWindow(0, 0);
    HideTextWindow(1, 1);
}

// The click and rewind waits without a shown text window. Returns the arrow
// that ended the wait, else VK_DOWN.
u32 WindowlessAdvance(Hwnd hwnd, bool arrows) {
    // ClickRequest is cleared before the wait begins, so a click recorded earlier is not left
    // standing. The menu items are opened for the wait alone and greyed on both branches. Without
    // arrows the key stays VK_DOWN, which CmdRewindWait treats as going forward.
    ClickRequest = 0;
    AllowSaveLoadSettings(hwnd);
    WaitKeysReleased(hwnd, 0, 0, 0);
    u32 key = platform::VK_DOWN;
    if (arrows) {
        key = WaitForAdvanceOrArrow(hwnd, 0);
    } else {
        WaitForAdvance(hwnd, 0);
    }
    GreySaveLoadSettings(hwnd);
    return key;
}

void ArmAutoDeadline() { AutoModeDeadline = TickCounter + GetAutoModeDelay(Settings.autolong); }

// The caption's slot in the queue, and the definition that follows it unless
// a demo was aborted.
bool StoreCaption(const CommandArgs& args, s32 caption_operand, bool only_non_empty) {
    // The caption is stored even when a demo was aborted; only the definition that the caller
    // would make next depends on the result. With only_non_empty set, an empty caption still
    // overwrites the button's text but leaves queue line i as it was. An index outside the button
    // table stores nothing and does not change the result.
    const s32 i = args.E(0);
    const char* caption = args.S(caption_operand);
    if (StoreButtonText(i, caption) != 0 && (!only_non_empty || *caption != '\0'))
        SetMessageLine(i, MessageLineRef::Button(static_cast<u16>(i)));
    return DemoAborted == 0;
}

Point At(const CommandArgs& args, s32 first) { return Point{args.E(first), args.E(first + 1)}; }
Size SizeAt(const CommandArgs& args, s32 first) { return Size{args.E(first), args.E(first + 1)}; }

// Writes ButtonTable[i] without a range check, so callers must test the index with ButtonIndex
// first. The rectangle comes from operands 1 to 4, as x, y, width and height. Fields not assigned
// here keep the values of the entry's previous use.
void SetHitRegion(s32 i, u32 flags, const CommandArgs& args) {
    ButtonEntry& b = ButtonTable[i];
    b.flags = flags;
    b.type = kButtonHitRegion;
    b.hitX = args.E(1);
    b.hitY = args.E(2);
    b.hitW = args.E(3);
    b.hitH = args.E(4);
}

void SetThumbnail(s32 i, s32 slot, s32 x, s32 y) {
    if (ButtonIndex(i)) ThumbnailButtonTable[i] = ThumbnailButton{slot, x, y};
}

// The conversion runs once, on the first call. The string is static because the queue is handed
// the bare pointer, which has to stay valid after this function returns.
const char* PreviewText() {
    static const std::string text = Utf8ToSjis("メッセージ表示のプレビューです。");
    return text.c_str();
}

// While a demo runs that may not be aborted, no skip request counts. Otherwise skip mode, the Ctrl
// skip or a resume re-run ends the preview, and a cancel request does so only with the mouse
// setting at 2.
bool PreviewSkipped() {
    const bool honoured = DemoMode == 0 || DemoAbortable != 0;
    return honoured && (SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 ||
                        (CancelRequest != 0 && Settings.mouse == 2));
}

}  // namespace

// Scenarios 2 and 3 cannot change the caption, so the one set before they were entered survives
// them. A null or empty text also returns early and leaves the old day flag together with the old
// title, which keeps the two a matching pair.
void SetSaveCaption(const char* text, s32 day_flag) {
    if (ScriptPosition.scenario == 2 || ScriptPosition.scenario == 3) return;
    if (text == nullptr || *text == '\0') return;
    SaveCaption.day_flag = day_flag;
    CopyText(SaveCaption.title, sizeof SaveCaption.title, text);
}

// A full list drops the new label instead of shifting the old ones out, so the earliest labels are
// the ones kept. The test on both ends of count keeps the write inside the array.
void AppendRewindLabel() {
    if (!InViewer() || RewindList.count < 0 || RewindList.count >= kRewindListSize) return;
    RewindList.labels[RewindList.count++] = ScriptPosition.label;
}

// Returns 1 once the text is stored, even if it is empty, and 0 only for an index outside the
// table. Macros are expanded before the copy, so kButtonTextSize limits the expanded text and not
// the script's shorter form. Null is stored as an empty text.
s32 StoreButtonText(s32 i, const char* text) {
    if (!ButtonIndex(i)) return 0;
    CopyText(ButtonTextTable[i], kButtonTextSize, ExpandTextMacros(text != nullptr ? text : ""));
    return 1;
}

// Only the face mode is reset here; FaceLayer, which holds the picture's number and hidden flag,
// is left alone.
void ResetTextCommandState() {
    SaveCaption = SaveCaptionState{};
    RewindList = RewindListState{};
    FaceMode = 0;
}

// Lines ------------------------------------------------------------------

s32 CmdQueueLine(Hwnd, const CommandArgs& args) {
    // The queue gets the text's offset in the string pool, not a pointer to it; the four line
    // commands differ only in the line kind and in where the offset stands.
    QueueMessageLine(kLinePlain, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

s32 CmdQueueAltLine(Hwnd, const CommandArgs& args) {
    QueueMessageLine(kLineAlternate, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

s32 CmdQueueLineByKind(Hwnd, const CommandArgs& args) {
    // A zero first operand selects the alternate kind and any other value the plain one. The text
    // offset therefore moves to operand 1.
    QueueMessageLine(args.E(0) == 0 ? kLineAlternate : kLinePlain, MessageLineRef::Pool(args.Offset(1)));
    return 1;
}

s32 CmdQueueMarkedLine(Hwnd, const CommandArgs& args) {
    QueueMessageLine(kLineMarked, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

// Messages and windows -----------------------------------------------------

s32 CmdCloseTextWindow(Hwnd hwnd, const CommandArgs& args) {
    CloseCurrentTextWindow(hwnd, args.E(0));
    return 1;
}

// 3, 4, 5, 112 and 213 differ only in the mode they show the queue in.
s32 CmdShowMessage(Hwnd hwnd, const CommandArgs& args) {
    // Opcodes 3, 4 and 5 map to modes 1, 0 and 2, so the mode cannot be computed from the opcode
    // by a plain subtraction. The rest share mode 3 and are the only ones that read operand 0.
    switch (args.opcode) {
        case 3: ShowMessage(hwnd, 1, 0); break;
        case 4: ShowMessage(hwnd, 0, 0); break;
        case 5: ShowMessage(hwnd, 2, 0); break;
        default: ShowMessage(hwnd, 3, args.E(0)); break;
    }
    return 1;
}

s32 CmdContinuePage(Hwnd hwnd, const CommandArgs&) {
    // The voice number is cleared after rendering, so RenderMessage still sees the current one.
    RenderMessage(hwnd, 0, 0);
    CurrentVoiceId = -1;
    return 1;
}

s32 CmdCommitPage(Hwnd hwnd, const CommandArgs&) {
    // The page goes to the backlog before the window text is reset. After a demo abort the page is
    // still committed, but the reset is left out.
    CommitPageToBacklog(hwnd);
    if (DemoAborted == 0) ResetWindowText(hwnd, 1);
    return 1;
}

s32 CmdRenderWithoutReadMark(Hwnd hwnd, const CommandArgs&) {
    // The flag covers the commit, the reset and the render, and has to be back at 0 on return, or
    // later renders would run with it too. Any early return added in between must clear it.
    NoReadMarkRender = 1;
    CommitPageToBacklog(hwnd);
    ResetWindowText(hwnd, 0);
    RenderMessage(hwnd, 1, 0);
    NoReadMarkRender = 0;
    return 1;
}

// The settings screen's preview: the script's text and the built-in one take
// turns in auto mode until a button of the screen is pressed.
s32 CmdPreviewMessage(Hwnd hwnd, const CommandArgs& args) {
    // The three settings are copied before VarsToTextSettings runs and written back after the
    // loop, so the values the preview works with do not outlast it. Both ways out of the loop lead
    // through that restore. ClickWaitResult starts at 1, and a change to 2 during a round ends the
    // preview.
    ClickRequest = 0;
    const s32 speed = Settings.speed;
    const s32 autolong = Settings.autolong;
    const s32 messwa = Settings.messwa;
    if (ClickWaitResultWanted == 0) ClickWaitResultWanted = 1;
    AutoMode = 1;
    ClickWaitResult = 1;
    VarsToTextSettings();
    for (bool own = true;; own = !own) {
        platform::SleepFor(1);
        // Tested before a line is queued, so a skip that is already active ends the command
        // without showing any text.
        if (PreviewSkipped()) break;
        PumpOnceAndCheckQuit(hwnd);
        // The flag own flips after each round: the first, third and fifth rounds show the script's
        // text, the second and fourth the built-in one. The queue is filled anew on each pass,
        // ahead of the render.
        QueueMessageLine(kLineMarked, own ? MessageLineRef::Pool(args.Offset(0)) : MessageLineRef::Engine(PreviewText()));
        RenderMessage(hwnd, 1, 0);
        WaitForClickAtMessageEnd(hwnd, 1);
        ResetWindowText(hwnd, 0);
        if (ClickWaitResult == 2 || EngineState == 3) break;
    }
    Settings.speed = speed;
    Settings.autolong = autolong;
    Settings.messwa = messwa;
    ClickWaitResult = 0;
    AutoMode = 0;
    // The right button that ended the preview is let go first; a stop does
    // not wait for it.
    while (CancelRequest != 0 && EngineState != 3) {
        platform::SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
    }
    return 1;
}

s32 CmdSelectMessageWindow(Hwnd hwnd, const CommandArgs& args) {
    // A window number out of range is ignored and the script goes on. CloseCurrentTextWindow is
    // given no window number, so it runs while CurrentTextWindow still holds the old one; the
    // panels are loaded only after both variables name the new window.
    const s32 w = args.E(0);
    if (!WindowIndex(w)) return 1;
    CloseCurrentTextWindow(hwnd, 1);
    CurrentTextWindow = w;
    MessageWindowId = w;
    LoadTextWindowPanels(hwnd, TextWindowTable[w].style, w);
    return 1;
}

s32 CmdSetCurrentTextWindow(Hwnd hwnd, const CommandArgs& args) {
    // Unlike CmdSelectMessageWindow, this closes nothing and leaves MessageWindowId alone. Whether
    // a face may be shown therefore still depends on the window selected earlier.
    const s32 w = args.E(0);
    if (!WindowIndex(w)) return 1;
    CurrentTextWindow = w;
    LoadTextWindowPanels(hwnd, TextWindowTable[w].style, w);
    return 1;
}

// Faces belong to the two lower message windows only.
s32 CmdShowFace(Hwnd hwnd, const CommandArgs& args) {
    // The backlog flag is cleared even if the message window takes no face. A face whose number is
    // already in the layer needs no work. Number 0 loads nothing: it unhides the layer as it is
    // and presents it, without changing the stored number.
    const s32 face = args.E(0);
    FaceHiddenByBacklog = 0;
    if (MessageWindowId != 0 && MessageWindowId != 1) return 1;
    FaceMode = 1;
    if (face == FaceLayer.id) return 1;
    if (face == 0) {
        FaceLayer.hidden = 0;
        PresentFace();
    } else {
        LoadFace(hwnd, face);
    }
    return 1;
}

s32 CmdHideFace(Hwnd, const CommandArgs&) {
    // Setting the number to -1 matters for the next CmdShowFace: with the old number left in
    // place, asking for the same face again would match and return with the layer still hidden.
    // The hidden flag is set before presenting, so the rectangle is redrawn with the face off.
    if ((MessageWindowId != 0 && MessageWindowId != 1) || FaceLayer.hidden != 0) return 1;
    FaceLayer.hidden = 1;
    FaceLayer.id = -1;
    FaceHiddenByBacklog = 0;
    PresentFace();
    return 1;
}

s32 CmdSetFaceMode(Hwnd, const CommandArgs& args) {
    // Asking for the mode already in force does nothing, so windows are not hidden twice.
    // Switching on only hides the two windows; switching off also drops the face and its number.
    if (args.E(0) != 0) {
        if (FaceMode != 0) return 1;
        FaceMode = 1;
        HideFaceWindows();
        return 1;
    }
    if (FaceMode == 0) return 1;
    FaceMode = 0;
    // Read before the flag is overwritten, since it decides whether the face's rectangle needs
    // presenting at the end.
    const bool shown = FaceLayer.hidden == 0;
    FaceLayer.hidden = 1;
    FaceLayer.id = -1;
    HideFaceWindows();
    if (shown) PresentFace();
    return 1;
}

// Choices and buttons ------------------------------------------------------

// 9 and 183 offer the hint row; 182 and 183 are 8 and 9 again.
s32 CmdChoice(Hwnd hwnd, const CommandArgs& args) {
    // The caption and the read mark are set before the demo check, so both take effect in an
    // aborted demo, where the result is 0. CmdButtonMenu tests the abort before it sets its
    // caption.
    SetSaveCaption(args.S(4), args.E(3));
    MarkTextRead(hwnd, 1);
    if (DemoAborted != 0) return 0;
    const s32 extra = args.opcode == 9 || args.opcode == 183 ? 1 : 0;
    return RunChoiceMenu(hwnd, args.E(0), args.E(1), extra);
}

// 157 is 108 without the read mark and the rewind list.
s32 CmdButtonMenu(Hwnd hwnd, const CommandArgs& args) {
    const bool first_layout = args.opcode == 108;
    if (first_layout) MarkTextRead(hwnd, 1);
    if (DemoAborted != 0) return 0;
    const s32 mark = args.E(3);
    SetSaveCaption(args.S(4), mark);
    // Buttons from the count on are cleared, so the count is an index bound.
    const s32 kept = std::clamp(args.E(0), 0, kScriptButtonCount);
    // A count of -3 arrives as 0 and one beyond the table as kScriptButtonCount. Operand 2 is
    // passed ahead of operand 1, so keep that order when changing the call.
    const s32 result = RunButtonMenu(hwnd, kept, args.E(2), args.E(1), mark);
    // Emptied after the menu has returned, and only for opcode 108 in scenarios 6 and 7. A later
    // rewind with nothing recorded since then falls back to the label in its own operand.
    if (first_layout && InViewer()) RewindList.count = 0;
    return result;
}

s32 CmdCloseChoiceBox(Hwnd hwnd, const CommandArgs&) {
    CloseChoiceBoxAndPump(hwnd);
    return 1;
}

s32 CmdDefineHitRegion(Hwnd, const CommandArgs& args) {
    if (ButtonIndex(args.E(0))) SetHitRegion(args.E(0), 0, args);
    return 1;
}

s32 CmdDefineHintRegion(Hwnd, const CommandArgs& args) {
    // A bad index gives the result 0 here, whereas CmdDefineHitRegion returns 1 whether or not it
    // defined the region.
    if (!ButtonIndex(args.E(0))) return 0;
    SetHitRegion(args.E(0), kButtonHintOnly, args);
    return 1;
}

// 169 image button, 200 toggle, 205 state picture (its second operand the state).
s32 CmdDefineButton(Hwnd hwnd, const CommandArgs& args) {
    // Operand 0 is the button, 2 its caption, 3 and 4 the destination, 5 and 6 the source corner,
    // 7 and 8 the size; the readers At and SizeAt take two neighbouring operands from the given
    // start. An aborted demo stops after the caption and still returns 1.
    if (!StoreCaption(args, 2, false)) return 1;
    const Point destination = At(args, 3);
    const Point source = At(args, 5);
    const Size size = SizeAt(args, 7);
    switch (args.opcode) {
        case 169: DefineImageButton(hwnd, args.E(0), args.E(1), destination, source, size); break;
        case 200: DefineToggleButton(hwnd, args.E(0), args.E(1), destination, source, size); break;
        default: DefineStateImage(hwnd, args.E(0), args.E(1), destination, source, size); break;
    }
    return 1;
}

s32 CmdDefineSlider(Hwnd hwnd, const CommandArgs& args) {
    if (!StoreCaption(args, 3, false)) return 1;
    // The operands are not passed in script order: 10 and 11 go ahead of the positions at 4 to 7
    // and the size at 8 and 9.
    DefineSlider(hwnd, args.E(0), args.E(1), args.E(2), args.E(10), args.E(11), At(args, 4), At(args, 6),
                 SizeAt(args, 8));
    return 1;
}

s32 CmdDefineTextLabel(Hwnd hwnd, const CommandArgs& args) {
    if (!StoreCaption(args, 2, true)) return 1;
    DefineTextLabel(hwnd, args.E(0), args.E(1), args.S(2), At(args, 3), SizeAt(args, 5));
    return 1;
}

s32 CmdGetSliderValue(Hwnd, const CommandArgs& args) { return GetSliderValue(args.E(0)); }

s32 CmdSetThumbnailButton(Hwnd, const CommandArgs& args) {
    SetThumbnail(args.E(0), args.E(1), args.E(2), args.E(3));
    return 1;
}

s32 CmdSetThumbnailButton99(Hwnd, const CommandArgs& args) {
    SetThumbnail(args.E(0), args.E(1), args.E(2), args.E(3));
    // The last table entry gets slot -100 at the same position. It is written second, so it wins
    // if operand 0 names the last button itself, and it is written even if operand 0 is out of
    // range.
    ThumbnailButtonTable[kScriptButtonCount - 1] = ThumbnailButton{-100, args.E(2), args.E(3)};
    return 1;
}

// Only the slot returns to 0; the entry's position stays.
void PreludeResetThumbnailEntry99(Hwnd, u8) { ThumbnailButtonTable[kScriptButtonCount - 1].slot = 0; }

s32 CmdNameEntry(Hwnd hwnd, const CommandArgs& args) {
    RunNameEntry(hwnd, args.E(0));
    return 1;
}

// Kinds 0-3 of the script are the OK, OK/Cancel, Yes/No and Yes/No/Cancel
// boxes; the result counts the buttons from 0, except for the OK box.
s32 CmdMessageBox(Hwnd hwnd, const CommandArgs& args) {
    // The script's kinds are not the box types: kinds 2 and 3 are passed on as 4 and 3. Any answer
    // other than the first button gives 1 for the two-button boxes, and in kind 3 anything but Yes
    // or No gives 2. An unknown kind shows no box and returns 0, the same value as a Yes.
    const char* text = args.S(0);
    switch (args.E(1)) {
        case 0: return ShowInGameMessageBox(hwnd, text, 0, 0);
        case 1: return ShowInGameMessageBox(hwnd, text, 1, 0) == platform::IDOK ? 0 : 1;
        case 2: return ShowInGameMessageBox(hwnd, text, 4, 0) == platform::IDYES ? 0 : 1;
        case 3: {
            const s32 answer = ShowInGameMessageBox(hwnd, text, 3, 0);
            return answer == platform::IDYES ? 0 : answer == platform::IDNO ? 1 : 2;
        }
        default: return 0;
    }
}

// Waits ----------------------------------------------------------------------

// The deadline is armed before the demo abort is looked at.
s32 CmdClickWait(Hwnd hwnd, const CommandArgs&) {
    ArmAutoDeadline();
    if (DemoAborted != 0) return 1;
    // A shown window waits at the end of its message; without one, the windowless wait also opens
    // the menus. Both paths then mark the text as read, which an aborted demo skips.
    if (IsTextWindowShown(CurrentTextWindow) != 0) {
        WaitForClickAtMessageEnd(hwnd, 0);
    } else {
        WindowlessAdvance(hwnd, false);
    }
    MarkTextRead(hwnd, 1);
    return 1;
}

// Left or Up steps back to the label before the last one the viewer passed.
s32 CmdRewindWait(Hwnd hwnd, const CommandArgs& args) {
    ArmAutoDeadline();
    if (DemoAborted != 0) return 1;
    const u32 key = WindowlessAdvance(hwnd, true);
    MarkTextRead(hwnd, 1);
    if (key != platform::VK_LEFT && key != platform::VK_UP) return 1;
    RewindListState& list = RewindList;
    // With labels 10, 20, 30 the count is 3, the target is labels[1] = 20 and the count drops to
    // 1, leaving 10. Dropping two entries takes the target out as well, so it can be appended
    // again when it is passed. With one label or none the script's own operand is the target and
    // the count becomes 0. The target must be read before the count changes.
    const s32 target = list.count > 1 ? list.labels[std::min(list.count, kRewindListSize) - 2] : args.E(0);
    ScriptPosition.pc = LookupLabel(target);
    list.count = std::max(list.count - 2, 0);
    return 1;
}

// The timed waits count tenths of a second.
s32 CmdTimedWait(Hwnd hwnd, const CommandArgs& args) {
    TimedWait(hwnd, args.E(0), 0);
    return 1;
}

s32 CmdTimedWaitClickEnds(Hwnd hwnd, const CommandArgs& args) {
    // The last argument, 1 here and 0 in CmdTimedWait, is the sole difference between the two
    // commands.
    TimedWait(hwnd, args.E(0), 1);
    return 1;
}

s32 CmdMarkTime(Hwnd, const CommandArgs&) {
    MarkTime();
    return 1;
}

s32 CmdWaitSinceMark(Hwnd hwnd, const CommandArgs& args) {
    WaitSinceMark(hwnd, args.E(0));
    return 1;
}

s32 CmdWaitSoundEnd(Hwnd hwnd, const CommandArgs&) {
    WaitSoundEnd(hwnd, -1, 1);
    return 1;
}

s32 CmdWaitBgmEnd(Hwnd hwnd, const CommandArgs&) {
    WaitBgmEnd(hwnd);
    return 1;
}

s32 CmdWaitKeysReleased(Hwnd hwnd, const CommandArgs&) {
    // Skip and auto mode are cancelled before the wait starts, so neither is still on when the
    // script goes on.
    CancelSkip();
    CancelAuto();
    WaitKeysReleased(hwnd, 1, 1, 1);
    return 1;
}

}  // namespace velmora
