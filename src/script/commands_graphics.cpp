// Handlers of the picture, sprite, transition and effect commands. Each one
// only maps its operands onto the graphics calls; the callees clamp speeds,
// types and points themselves.
#include <algorithm>

#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/compose.h"
#include "graphics/frame_effects.h"
#include "graphics/panning.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/sprite_motions.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/save_pages.h"
#include "script/waits.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/hover_hints.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

namespace {

// Both colours are script colour numbers, not pixel values: FillScreen and the fades take the
// number itself, while CmdFlashColour has to turn one into a pixel colour with ScriptColour first.
constexpr s32 kBlack = 0;
constexpr s32 kWhite = 15;
// Thumbnails lie side by side in the save list surface, so the width is also the step from one
// slot to the next.
constexpr s32 kThumbWidth = 160;
constexpr s32 kThumbHeight = 120;
// A motion target y that makes x a position preset.
constexpr s32 kPresetTargetY = 9999;

// ScriptColour answers kNoScriptColour for a number it does not know. The handlers test this
// before they touch the scene, so a bad operand changes nothing.
bool IsScriptColour(s32 colour) { return ScriptColour(colour) != kNoScriptColour; }
// Must hold before AnimChannelTable is indexed with an operand, which can be any signed 16-bit
// value.
bool IsAnimChannel(s32 channel) { return channel >= 0 && channel < kAnimChannelCount; }

// The skip conditions that cut a blocking effect short.
bool SkipRequested() {
    // A cancel request counts only while Settings.mouse is 2; the other three conditions are
    // enough by themselves.
    return SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
}

// The old id and tag have to be saved before they are overwritten. With background 12 and tag 3,
// taking 15 leaves 12 and 3 as the previous pair and 15 and 0 as the current one.
void TakeBackgroundId(s32 id) {
    PreviousBackgroundId = BackgroundId;
    BackgroundId = id;
    PreviousBackgroundTag = BackgroundTag;
    BackgroundTag = 0;
}

// `first` is the index of the first of six operands in a row that go to ScrollCg after the
// rectangle. A whole-screen pan passes 1 and uses operands 1-6; the forms with a rectangle in 1-4
// pass 5 and use 5-10. The highest index, first + 5, must stay below kMaxCommandOperands.
void StartPan(platform::Hwnd hwnd, const CommandArgs& a, s32 left, s32 top, s32 right, s32 bottom, s32 first,
              s32 reset_input) {
    EnableGameMenus(0);
    ScrollCg(hwnd, a.E(0), left, top, right, bottom, a.E(first), a.E(first + 1), a.E(first + 2), a.E(first + 3),
             a.E(first + 4), a.E(first + 5), reset_input);
    EnableGameMenus(-1);
}

// A show at (x, y) or, with y -1, at preset x.
SpriteShow StandardShow(s32 picture, s32 x, s32 y, s32 key) {
    // Fields not set here keep the defaults of SpriteShow; callers change the ones their opcode
    // needs before the show.
    SpriteShow show;
    show.picture = picture;
    show.x = x;
    show.y = y;
    show.key = key;
    return show;
}

// The result is 1 whatever became of the show, so a script cannot tell from it whether the picture
// was found.
s32 Show(platform::Hwnd hwnd, const SpriteShow& show) {
    ShowSprite(hwnd, show);
    return 1;
}

// Script speeds are centred on 0 and table indexes start at 0: -5 gives index 0, 0 gives 5, and -7
// is clamped to 0. CmdHopSprite bypasses this and passes its operand as the index.
s32 MotionSpeed(s32 s) { return std::clamp(s + 5, 0, kMotionSpeeds - 1); }

// kRelative selects motion mode 1, where the target is an offset; the other two use mode 0 and
// differ only in the y that MoveSprite puts in for a preset.
enum class MotionTarget { kPreset, kAbsolute, kRelative };

// Shows the sprite and moves it to the target; with effects off it lands
// there at once.
s32 MoveSprite(platform::Hwnd hwnd, SpriteShow show, MotionTarget kind, s32 tx, s32 ty, s32 s, s32 fade) {
    // Sign of `fade`: below 0 the sprite ends invisible, above 0 its first show is made without a
    // redraw, and 0 does neither. The sprite is shown before its motion is set, because the motion
    // is looked up by the sprite's key.
    PrepareRedraw(hwnd, 1);
    const s32 mode = kind == MotionTarget::kRelative ? 1 : 0;
    // Replaces the caller's y, so CmdMoveSpriteToPreset can pass any value there.
    if (kind == MotionTarget::kPreset) ty = kPresetTargetY;
    if (EffectsDisabled() == 0) {
        show.replace = 1;
        show.no_redraw = fade > 0 ? 1 : 0;
        ShowSprite(hwnd, show);
        SetSpriteMotion(show.key, mode, tx, ty, MotionSpeed(s), fade);
        // In a scene that is not visible the motion is only registered here, not played.
        if (SceneVisible()) RunSpriteMotions(hwnd);
        return 1;
    }
    if (kind == MotionTarget::kRelative) {
        // The motion is set up only to have its end point worked out from the offset; it is not
        // played. A negative index means there is no record to read, so the command ends before
        // the table is touched.
        const s32 index = SetSpriteMotion(show.key, 1, tx, ty, MotionSpeed(s), fade);
        if (index < 0) return 1;
        const s32 at = GetSpriteTargetPos(index);
        // Set once the target has been read, so that the record no longer carries the speed it was
        // given above.
        SpriteTable.records[index].motion_speed = -1;
        // Both coordinates come packed in one value, which PositionX and PositionY take apart.
        tx = PositionX(at);
        ty = PositionY(at);
    } else if (ty == kPresetTargetY) {
        // Motions mark a preset with y 9999, shows mark it with y -1, so the marker is translated
        // before the sprite is placed. An absolute move whose y operand is 9999 takes this path
        // too and has its x read as a preset.
        ty = -1;
    }
    // A fade out with effects off: the sprite is removed and then entered again at its target with
    // alpha 0. With fade -1 the alpha is 0; with 0 or 3 it is 255.
    if (fade < 0) RemoveSprite(hwnd, show.key);
    show.x = tx;
    show.y = ty;
    show.replace = 1;
    show.present = 1;
    show.alpha = fade < 0 ? 0 : 255;
    ShowSprite(hwnd, show);
    return 1;
}

}  // namespace

// Callers pass 1 for `hide` to have the text windows hidden in every case, or FastPath() to hide
// them only with effects off or while skipping.
void PrepareBackgroundChange(platform::Hwnd hwnd, s32 hide) {
    ScreenEffectMode = 0;
    ResetScreenFilters();
    PrepareRedraw(hwnd, hide);
}

// Runs before the operands are read, so the channel tables are already reset when the handler
// starts.
void PreludeResetAnimChannels(platform::Hwnd, u8) { ResetAnimChannelTables(); }

// Backgrounds, colour screens and panning.

s32 CmdShowBackground(platform::Hwnd hwnd, const CommandArgs& a) {
    // Opcode 22 leaves the text windows up in normal play; the other opcodes handled here hide
    // them every time.
    const bool plus = a.opcode == 22;
    PrepareBackgroundChange(hwnd, plus ? FastPath() : 1);
    // The second operand is optional. `count` has to be tested because one handler serves commands
    // with operand lists of different lengths.
    ShowBackground(hwnd, 0, 0, a.E(0), a.count > 1 ? a.E(1) : 0, 0);
    return 1;
}

// The viewer scenarios step back through the backgrounds they showed.
s32 CmdViewerBackground(platform::Hwnd hwnd, const CommandArgs& a) {
    PrepareBackgroundChange(hwnd, 1);
    // Opcode 78 differs from its siblings only in the last argument.
    ShowBackground(hwnd, 0, 0, a.E(0), 0, a.opcode == 78 ? 1 : 0);
    // Does nothing outside scenarios 6 and 7, so no scenario test is needed here.
    AppendRewindLabel();
    return 1;
}

s32 CmdShowBackgroundAt(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    PrepareBackgroundChange(hwnd, FastPath());
    // The script gives the picture first and the position after it; the callee wants the position
    // first.
    ShowBackgroundAt(hwnd, a.E(1), a.E(2), a.E(0));
    UnlockUiAfterEffect(hwnd);
    return 1;
}

s32 CmdClearScreen(platform::Hwnd hwnd, const CommandArgs&) {
    LockUiForEffect(hwnd);
    PrepareBackgroundChange(hwnd, FastPath());
    FillScreen(hwnd, 0, 0, kCanvasWidth, kCanvasHeight, kBlack);
    // Only the current id is cleared. Unlike CmdShowColourScreen, this does not move the old one
    // into PreviousBackgroundId.
    BackgroundId = 0;
    ScreenBlanked = 1;
    UnlockUiAfterEffect(hwnd);
    return 1;
}

// A colour outside the script colours would fill with nothing defined, so
// the command leaves the scene as it is.
s32 CmdShowColourScreen(platform::Hwnd hwnd, const CommandArgs& a) {
    const s32 colour = a.E(0);
    if (!IsScriptColour(colour)) return 1;
    // Opcode 48 keeps the sprites and always hides the text windows. The other form discards the
    // sprites and hides the text only on the fast path.
    const bool keep_sprites = a.opcode == 48;
    PrepareBackgroundChange(hwnd, keep_sprites ? 1 : FastPath());
    if (!keep_sprites) DiscardSprites();
    // The colour number doubles as the background id, so a white screen is recorded as background
    // 15.
    TakeBackgroundId(colour);
    FillScreen(hwnd, 0, 0, kCanvasWidth, kCanvasHeight, colour);
    // Only a black screen drawn by opcode 48 counts as blanked here.
    if (keep_sprites && colour == kBlack) ScreenBlanked = 1;
    return 1;
}

s32 CmdPanScreen(platform::Hwnd hwnd, const CommandArgs& a) {
    PrepareBackgroundChange(hwnd, FastPath());
    // The rectangle is the whole canvas, so the script gives none and the six pan operands start
    // right after the picture.
    StartPan(hwnd, a, 0, 0, kCanvasWidth, kCanvasHeight, 1, 0);
    return 1;
}

// The storage menus stay grey until the next wait enables them.
s32 CmdPanRect(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    PrepareBackgroundChange(hwnd, FastPath());
    // Eleven operands in all: the picture, four for the rectangle and six for the pan, which is
    // within the limit of twelve.
    StartPan(hwnd, a, a.E(1), a.E(2), a.E(3), a.E(4), 5, 0);
    return 1;
}

s32 CmdPanInWindow(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    HideHint(hwnd, 0);
    // The close works on the current window, so it must come before CurrentTextWindow is set back
    // to 0. This pan also skips PrepareBackgroundChange, which leaves the effect mode and the
    // filters as they were.
    CloseCurrentTextWindow(hwnd, 1);
    CurrentTextWindow = 0;
    StartPan(hwnd, a, a.E(1), a.E(2), a.E(3), a.E(4), 5, 1);
    UnlockUiAfterEffect(hwnd);
    return 1;
}

s32 CmdShowScrollStart(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    PrepareBackgroundChange(hwnd, FastPath());
    // Only the first of the six pan values comes from the script; the rest are 0. The scroll
    // itself is driven by CmdContinueCgScroll.
    ScrollCg(hwnd, a.E(0), 0, 0, kCanvasWidth, kCanvasHeight, a.E(1), 0, 0, 0, 0, 0, 0);
    UnlockUiAfterEffect(hwnd);
    return 1;
}

s32 CmdContinueCgScroll(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    // Plain redraw preparation instead of PrepareBackgroundChange: the picture stays the same, so
    // its effect mode and filters must survive between the steps of a scroll.
    PrepareRedraw(hwnd, 1);
    EnableGameMenus(0);
    ContinueCgScroll(hwnd, a.E(0), a.E(1), a.E(2), a.E(3), a.E(4));
    EnableGameMenus(-1);
    return 1;
}

s32 CmdScrollPartsWithOverlay(platform::Hwnd hwnd, const CommandArgs& a) {
    LockUiForEffect(hwnd);
    HideHint(hwnd, 0);
    CloseCurrentTextWindow(hwnd, 1);
    EnableGameMenus(0);
    // Operands 0-10 are handed on in script order, so this call and the operand list in the
    // catalogue have to change together.
    ScrollPartsWithOverlay(hwnd, a.E(0), a.E(1), a.E(2), a.E(3), a.E(4), a.E(5), a.E(6), a.E(7), a.E(8), a.E(9),
                           a.E(10));
    EnableGameMenus(-1);
    return 1;
}

// The button table is cleared even after a demo abort.
s32 CmdShowButtonScreen(platform::Hwnd hwnd, const CommandArgs& a) {
    ClearButtonTable();
    // A slot of -1 ties the last thumbnail button to no save slot. Like the clearing above, it
    // must stay ahead of the demo test.
    ThumbnailButtonTable[kScriptButtonCount - 1].slot = -1;
    if (DemoAborted != 0) return 1;
    ResetScreenFilters();
    ResetSceneObjects(hwnd);
    ShowButtonScreen(hwnd, a.E(0), a.E(1), a.E(3));
    // Drops a click result left from an earlier screen, so that it cannot be taken for a click on
    // the new buttons.
    ClickWaitResultWanted = 0;
    ClickWaitResult = 0;
    return 1;
}

s32 CmdBeginScenePreparation(platform::Hwnd, const CommandArgs&) {
    // The back buffer starts as a copy of what is on screen, but only on the first begin. A second
    // begin without an end between them must not copy again, or it would overwrite what has been
    // put there since.
    if (ScenePreparing == 0) {
        CopySurface(kSurfaceBackBuf, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    }
    ScenePreparing = 1;
    return 1;
}

s32 CmdEndScenePreparation(platform::Hwnd hwnd, const CommandArgs& a) {
    // Both flags are set before PrepareRedraw, so it already sees a finished preparation whose
    // scene has not been revealed.
    ScenePreparing = 0;
    SceneHidden = 1;
    PrepareRedraw(hwnd, FastPath());
    // Demo mode always takes the fade, even with operand 0 or effects off. Outside it, operand 5
    // fades in with effects on, and either operand 0 or effects off finishes at once.
    if ((a.E(0) != 0 && EffectsDisabled() == 0) || DemoMode != 0) {
        UpdateSystemButtons(hwnd, -1, -1, -1, 0, -1);
        FadeInScene(hwnd, a.E(0), 0);
    } else {
        FinishSceneWithoutEffect(hwnd, 0);
    }
    return 1;
}

// Sprites.

s32 CmdShowSprite(platform::Hwnd hwnd, const CommandArgs& a) {
    SpriteShow show;
    // Default for the cases below; opcodes 179 and 155 override it to hide the text windows every
    // time.
    s32 hide = FastPath();
    switch (a.opcode) {
        case 30: show = StandardShow(a.E(0), a.E(1), -1, a.E(2)); break;
        case 13:
            show = StandardShow(a.E(0), a.E(1), -1, a.E(2));
            // Blur 0 means none, so the operand is raised by one to keep its own 0 usable: 0
            // becomes 1 and 2 becomes 3.
            show.blur = EffectsDisabled() != 0 ? 0 : a.E(3) + 1;
            break;
        case 31:
            show = StandardShow(a.E(0), -1, -1, a.E(1));
            // Opcodes 31 and 164 carry no position; they pass -1 for both coordinates and replace
            // the sprite that has this key.
            show.replace = 1;
            break;
        case 32: show = StandardShow(a.E(0), a.E(1), a.E(2), a.E(3)); break;
        case 144:
            show = StandardShow(a.E(0), a.E(1), a.E(2), a.E(3));
            show.offset = a.E(4);
            break;
        case 179:
            // The key is operand 8 here, not the one after the position as in opcode 32.
            show = StandardShow(a.E(0), a.E(1), a.E(2), a.E(8));
            hide = 1;
            break;
        case 155:
            // The channels are reset before the new picture is shown, so no running animation
            // carries over to it.
            ResetAnimChannelTables();
            show = StandardShow(a.E(0), a.E(1), a.E(2), a.E(3));
            show.variant = 1;
            hide = 1;
            break;
        case 163:
            show = StandardShow(a.E(0), a.E(1), -1, a.E(3));
            show.offset = a.E(4);
            break;
        case 164:
            show = StandardShow(a.E(0), -1, -1, a.E(2));
            show.replace = 1;
            show.offset = a.E(3);
            break;
        default: return 1;
    }
    PrepareRedraw(hwnd, hide);
    return Show(hwnd, show);
}

// Shows that leave the text windows alone and only hide the hint.
s32 CmdShowSpriteKeepingText(platform::Hwnd hwnd, const CommandArgs& a) {
    // Key 0 stands for opcodes 34, 37 and 39, which have no key operand; the other cases overwrite
    // it.
    SpriteShow show = StandardShow(a.E(0), a.E(1), a.E(2), 0);
    switch (a.opcode) {
        case 33:
            show.key = a.E(3);
            show.blend = 0;
            break;
        case 34:
            show.visibility = 1;
            show.present = 0;
            break;
        case 35: show.key = a.E(4); break;
        case 37:
            show.blend = 0;
            show.visibility = 2;
            show.paste_skip = a.E(3);
            break;
        case 38:
            show.key = a.E(3);
            show.replace = 1;
            break;
        case 39:
            show.blend = 0;
            show.kind = a.E(4);
            break;
        default: return 1;
    }
    // Takes the place of PrepareRedraw, which would also deal with the text windows.
    HideHint(hwnd, 0);
    return Show(hwnd, show);
}

s32 CmdRemoveSprite(platform::Hwnd hwnd, const CommandArgs& a) {
    PrepareRedraw(hwnd, FastPath());
    // Key 0 is not a sprite of its own here but selects ClearSprites, with the second operand as
    // its argument. A sprite shown under key 0 therefore cannot be removed singly by this command.
    if (a.E(0) != 0) {
        RemoveSprite(hwnd, a.E(0));
    } else {
        ClearSprites(hwnd, a.E(1));
    }
    return 1;
}

s32 CmdMoveSpriteToPreset(platform::Hwnd hwnd, const CommandArgs& a) {
    SpriteShow show = StandardShow(a.E(0), a.E(1), -1, a.E(2));
    // The start position is not presented by itself; the sprite first appears as part of the move.
    show.present = 0;
    return MoveSprite(hwnd, show, MotionTarget::kPreset, a.E(3), 0, a.E(4), a.E(5));
}

s32 CmdMoveSpriteTo(platform::Hwnd hwnd, const CommandArgs& a) {
    // Operands 2 and 3 are the end point; in CmdMoveSpriteBy the same two are an offset. No start
    // position is given in either, hence the -1 pair.
    return MoveSprite(hwnd, StandardShow(a.E(0), -1, -1, a.E(1)), MotionTarget::kAbsolute, a.E(2), a.E(3), a.E(4),
                      a.E(5));
}

s32 CmdMoveSpriteBy(platform::Hwnd hwnd, const CommandArgs& a) {
    return MoveSprite(hwnd, StandardShow(a.E(0), -1, -1, a.E(1)), MotionTarget::kRelative, a.E(2), a.E(3), a.E(4),
                      a.E(5));
}

s32 CmdHopSprite(platform::Hwnd hwnd, const CommandArgs& a) {
    PrepareRedraw(hwnd, 1);
    // A hop ends where it began, so with effects off there is nothing to show and the sprite is
    // left alone.
    if (EffectsDisabled() != 0) return 1;
    SpriteShow show = StandardShow(a.E(0), -1, -1, a.E(1));
    show.replace = 1;
    ShowSprite(hwnd, show);
    // The hop's speed is the motion speed index itself.
    const s32 speed = a.E(4);
    SetSpriteMotion(show.key, 1, a.E(2), a.E(3), speed, 0);
    if (!SceneVisible()) return 1;
    RunSpriteMotions(hwnd);
    // The way back is the same offset negated: a hop by (0, -20) returns by (0, 20). It can be set
    // only after the first run has finished, because both motions use the same key.
    SetSpriteMotion(show.key, 1, -a.E(2), -a.E(3), speed, 0);
    RunSpriteMotions(hwnd);
    return 1;
}

s32 CmdBlinkSprite(platform::Hwnd hwnd, const CommandArgs& a) {
    BlinkSprite(hwnd, a.E(0), a.E(1));
    return 1;
}

s32 CmdSetSpriteTint(platform::Hwnd hwnd, const CommandArgs& a) {
    PrepareRedraw(hwnd, 1);
    SetSpriteTint(hwnd, a.E(0));
    return 1;
}

// Transitions. With effects off the patterned ones become a quick fade to
// their colour or a quick crossfade in.

namespace {

// A new effect needs a case in RunTransition, which has no default, and a place in IsPlainFade if
// it should still run with effects off.
enum class Effect {
    kFade, kHalfFade, kCrossfadeOut, kFadeIn, kFadeInMix, kJagged, kTile, kWipe, kBlinds, kIris, kBlocks,
    kInterlaced, kSoft, kRectangle, kRule, kZoom, kSpin, kBlur, kPush
};

// `in` chooses between the callee that reveals the scene and the one that covers it. `colour`
// matters only for covering rows, so the revealing ones hold 0. kCrossfadeOut ignores it and takes
// its colour from operand 1.
struct TransitionRow {
    u8 opcode;
    Effect effect;
    bool in;
    s32 colour;
};

// Several opcodes may share one behaviour, as 51 and 93 do, but each opcode may appear only once:
// the search stops at the first match.
constexpr TransitionRow kTransitions[] = {
    {51, Effect::kFade, false, kBlack},        {93, Effect::kFade, false, kBlack},
    {53, Effect::kFade, false, kWhite},        {55, Effect::kHalfFade, false, kBlack},
    {188, Effect::kHalfFade, false, kWhite},   {64, Effect::kCrossfadeOut, false, kBlack},
    {50, Effect::kFadeIn, true, 0},            {52, Effect::kFadeIn, true, 0},
    {94, Effect::kFadeIn, true, 0},            {54, Effect::kFadeInMix, true, 0},
    {189, Effect::kFadeInMix, true, 0},        {57, Effect::kJagged, false, kBlack},
    {95, Effect::kJagged, false, kBlack},      {59, Effect::kJagged, false, kWhite},
    {56, Effect::kJagged, true, 0},            {58, Effect::kJagged, true, 0},
    {96, Effect::kJagged, true, 0},            {149, Effect::kJagged, true, 0},
    {61, Effect::kTile, false, kBlack},        {97, Effect::kTile, false, kBlack},
    {63, Effect::kTile, false, kWhite},        {60, Effect::kTile, true, 0},
    {62, Effect::kTile, true, 0},              {98, Effect::kTile, true, 0},
    {150, Effect::kTile, true, 0},             {99, Effect::kWipe, false, kBlack},
    {100, Effect::kWipe, true, 0},             {151, Effect::kWipe, true, 0},
    {101, Effect::kBlinds, false, kBlack},     {102, Effect::kBlinds, true, 0},
    {152, Effect::kBlinds, true, 0},           {103, Effect::kIris, false, kBlack},
    {104, Effect::kIris, true, 0},             {153, Effect::kIris, true, 0},
    {105, Effect::kBlocks, false, kBlack},     {106, Effect::kBlocks, true, 0},
    {154, Effect::kBlocks, true, 0},           {194, Effect::kInterlaced, false, kBlack},
    {195, Effect::kInterlaced, true, 0},       {196, Effect::kSoft, false, kBlack},
    {197, Effect::kSoft, true, 0},             {198, Effect::kRectangle, false, kBlack},
    {192, Effect::kRectangle, true, 0},        {234, Effect::kRule, true, 0},
    {81, Effect::kZoom, true, 0},              {248, Effect::kSpin, false, kBlack},
    {249, Effect::kSpin, true, 0},             {250, Effect::kBlur, false, kBlack},
    {251, Effect::kBlur, true, 0},             {252, Effect::kPush, false, kBlack},
    {253, Effect::kPush, true, 0},
};

const TransitionRow* FindTransition(u8 opcode) {
    for (const TransitionRow& row : kTransitions)
        if (row.opcode == opcode) return &row;
    return nullptr;
}

// These run as they are even with effects off. Every other effect is then replaced by a fade in
// CmdTransition.
bool IsPlainFade(Effect e) {
    return e == Effect::kFade || e == Effect::kHalfFade || e == Effect::kCrossfadeOut || e == Effect::kFadeIn ||
           e == Effect::kFadeInMix;
}

void RunTransition(platform::Hwnd hwnd, const TransitionRow& row, const CommandArgs& a) {
    // Operand 0 is the speed for every effect. The meaning of the later ones depends on the
    // family: iris has its point in operands 1 and 2, while rectangle and zoom have it in 2 and 3.
    // Opcode 103 with 3, 320, 240 closes an iris to black at speed 3 around (320, 240).
    const s32 speed = a.E(0);
    const s32 c = row.colour;
    switch (row.effect) {
        case Effect::kFade: FadeOutToColour(hwnd, speed, 0, c); break;
        case Effect::kHalfFade: FadeOutToColour(hwnd, speed, 1, c); break;
        case Effect::kCrossfadeOut: CrossfadeOutToColour(hwnd, speed, 0, a.E(1)); break;
        case Effect::kFadeIn: FadeInScene(hwnd, speed, 0); break;
        case Effect::kFadeInMix: FadeInScene(hwnd, speed, 1); break;
        case Effect::kJagged:
            if (row.in) JaggedWipeIn(hwnd, speed, a.E(1));
            else JaggedWipeOut(hwnd, speed, a.E(1), c);
            break;
        case Effect::kTile:
            if (row.in) TilePatternIn(hwnd, speed);
            else TilePatternOut(hwnd, speed, c);
            break;
        case Effect::kWipe:
            if (row.in) WipeIn(hwnd, speed, a.E(1));
            else WipeOut(hwnd, speed, a.E(1), c);
            break;
        case Effect::kBlinds:
            if (row.in) BlindsIn(hwnd, speed, a.E(1));
            else BlindsOut(hwnd, speed, a.E(1), c);
            break;
        case Effect::kIris:
            if (row.in) IrisIn(hwnd, speed, Point{a.E(1), a.E(2)});
            else IrisOut(hwnd, speed, Point{a.E(1), a.E(2)}, c);
            break;
        case Effect::kBlocks:
            if (row.in) BlocksIn(hwnd, speed);
            else BlocksOut(hwnd, speed, c);
            break;
        case Effect::kInterlaced:
            if (row.in) InterlacedWipeIn(hwnd, speed, a.E(1));
            else InterlacedWipeOut(hwnd, speed, a.E(1), c);
            break;
        case Effect::kSoft:
            if (row.in) SoftWipeIn(hwnd, speed, a.E(1));
            else SoftWipeOut(hwnd, speed, a.E(1), c);
            break;
        case Effect::kRectangle:
            if (row.in) RectangleIn(hwnd, speed, Point{a.E(2), a.E(3)}, a.E(1));
            else RectangleOut(hwnd, speed, Point{a.E(2), a.E(3)}, a.E(1), c);
            break;
        case Effect::kRule: RuleImageWipeIn(hwnd, speed, a.E(1), a.E(2)); break;
        case Effect::kZoom: ZoomTransitionIn(hwnd, speed, Point{a.E(2), a.E(3)}, a.E(1), a.E(4)); break;
        case Effect::kSpin:
            if (row.in) SpinAwayIn(hwnd, speed);
            else SpinAwayOut(hwnd, speed, c);
            break;
        case Effect::kBlur:
            if (row.in) BlurDissolveIn(hwnd, speed);
            else BlurDissolveOut(hwnd, speed, c);
            break;
        case Effect::kPush:
            if (row.in) PushSlideIn(hwnd, speed, a.E(1));
            else PushSlideOut(hwnd, speed, a.E(1), c);
            break;
    }
}

}  // namespace

s32 CmdTransition(platform::Hwnd hwnd, const CommandArgs& a) {
    const TransitionRow* row = FindTransition(a.opcode);
    // Both early returns come before PrepareRedraw, so a command with nothing to do leaves the
    // text windows as they are.
    if (row == nullptr) return 1;
    // The crossfade to a colour outside the script colours has nothing to fade to.
    if (row->effect == Effect::kCrossfadeOut && !IsScriptColour(a.E(1))) return 1;
    PrepareRedraw(hwnd, 1);
    // With effects off, opcode 59 (jagged, white) becomes FadeOutToColour at speed 0 to colour 15,
    // and opcode 56 becomes FadeInScene at speed 0. The direction and the colour survive, so the
    // script still finds the screen covered or revealed as it expects.
    if (EffectsDisabled() != 0 && !IsPlainFade(row->effect)) {
        if (row->in) FadeInScene(hwnd, 0, 0);
        else FadeOutToColour(hwnd, 0, 0, row->colour);
        return 1;
    }
    RunTransition(hwnd, *row, a);
    return 1;
}

// Screen effects and filters.

s32 CmdFlashColour(platform::Hwnd hwnd, const CommandArgs& a) {
    const u32 colour = ScriptColour(a.E(0));
    if (colour == kNoScriptColour) return 1;
    PrepareRedraw(hwnd, 1);
    // The back buffer keeps the scene while the main one is filled, and the copy after the wait
    // brings it back. Whatever the back buffer held before is lost.
    CopySurface(kSurfaceBackBuf, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    FillSurfaceRect(hwnd, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, colour);
    PresentFullScreen(hwnd);
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, -1);
    TimedWait(hwnd, 1, 0);
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, -1);
    CopySurface(kSurfaceMainBuf, kSurfaceBackBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    PresentFullScreen(hwnd);
    return 1;
}

s32 CmdShakeOnce(platform::Hwnd hwnd, const CommandArgs&) {
    HideHint(hwnd, 0);
    ShakeScreen(hwnd, 24, 1);
    return 1;
}

// With effects off the shake is skipped before the re-run is even looked at.
s32 CmdShakeDecaying(platform::Hwnd hwnd, const CommandArgs&) {
    // The three tests keep this order because their results differ: 1 with effects off even during
    // the re-run, 0 during the re-run, 1 after a demo abort.
    if (EffectsDisabled() != 0) return 1;
    if (ResumeRerunFlag != 0) return 0;
    if (DemoAborted != 0) return 1;
    HideHint(hwnd, 0);
    // Sixteen shakes at most, of 32, 30 and so on down to 2 pixels. Skipping is tested before each
    // one, so a shake already begun is finished.
    for (s32 pixels = 32; pixels >= 2 && !SkipRequested(); pixels -= 2) ShakeScreen(hwnd, pixels, 1);
    return 1;
}

s32 CmdShiftScreen(platform::Hwnd hwnd, const CommandArgs& a) {
    HideHint(hwnd, 0);
    ShiftScreen(hwnd, a.E(0), a.E(1));
    return 1;
}

s32 CmdFrameEffect(platform::Hwnd hwnd, const CommandArgs& a) {
    const s32 s = kSurfaceMainBuf;
    // The building opcodes only prepare frames; the playing ones show them, so a script has to
    // build first. Opcode 132 builds mosaic groups 0 and 1, 133 group 2, and 134 all three at
    // once.
    switch (a.opcode) {
        case 132:
            BuildMosaicFrames(hwnd, s, a.E(0), 0);
            BuildMosaicFrames(hwnd, s, a.E(0), 1);
            break;
        case 133: BuildMosaicFrames(hwnd, s, a.E(0), 2); break;
        case 134:
            for (s32 group = 0; group < 3; ++group) BuildMosaicFrames(hwnd, s, a.E(0), group);
            break;
        case 135:
        case 136:
            PrepareRedraw(hwnd, 1);
            PlayFrameSequences(hwnd, s, a.E(0), a.E(1), a.E(2));
            break;
        case 139: BuildScatterFrames(hwnd, s, a.E(0), 0); break;
        case 140: BuildScatterFrames(hwnd, s, a.E(0), 1); break;
        case 141: PlayEffectFrames(hwnd, s, 0, 0, a.E(0)); break;
        case 142: PlayEffectFrames(hwnd, s, a.E(0), 1, 0); break;
        case 187:
            PrepareRedraw(hwnd, 1);
            PlayEffectFrames(hwnd, s, a.E(0), 2, 0);
            break;
        default: break;
    }
    return 1;
}

s32 CmdGreyscaleOverlay(platform::Hwnd hwnd, const CommandArgs&) {
    // Cleared even when the overlay is already on, since the flag test below returns early. That
    // test keeps the overlay from being laid over itself.
    ScreenEffectMode = 0;
    if (SceneFilterFlags.grey != 0) return 1;
    PrepareRedraw(hwnd, 1);
    ShowGreyscaleOverlay(hwnd, 55, 1);
    SceneFilterFlags.grey = 1;
    return 1;
}

s32 CmdInvertScene(platform::Hwnd hwnd, const CommandArgs&) {
    ScreenEffectMode = 0;
    PrepareRedraw(hwnd, 1);
    // There is no flag test as in the two overlay commands, so each call runs the inversion.
    InvertScene(hwnd, 1);
    SceneFilterFlags.negative = 1;
    return 1;
}

s32 CmdMultiplyOverlay(platform::Hwnd hwnd, const CommandArgs& a) {
    ScreenEffectMode = 0;
    if (SceneFilterFlags.multiply != 0) return 1;
    PrepareRedraw(hwnd, 1);
    // A nonzero operand stops after the redraw preparation: no overlay is drawn and the flag stays
    // clear, so a later call with 0 still works.
    if (a.E(0) != 0) return 1;
    ShowMultiplyOverlay(hwnd, 56, 1);
    SceneFilterFlags.multiply = 1;
    return 1;
}

s32 CmdDrawSlotThumbnail(platform::Hwnd, const CommandArgs& a) {
    const s32 slot = a.E(0);
    // The range test must come first, as it guards the array index. Result 0 tells the script that
    // nothing was drawn.
    if (slot < 0 || slot >= kSlotsPerPage || SlotFilledFlags[slot] != 7) return 0;
    const s32 target = SceneTargetSurface();
    // Slot 3, for example, is copied from x 480 of the save list surface.
    CopySurface(target, kSurfaceSaveListBuf, a.E(1), a.E(2), kThumbWidth, kThumbHeight, slot * kThumbWidth, 0);
    // Only the main buffer is shown directly; a thumbnail drawn into another target waits there
    // until that surface is brought to the screen.
    if (target == kSurfaceMainBuf) PresentRect(a.E(1), a.E(2), kThumbWidth, kThumbHeight, 1);
    return 1;
}

s32 CmdStartTimerShake(platform::Hwnd, const CommandArgs&) {
    ShakeMode = 1;
    // The first step is timed from now rather than from the tick of an earlier shake.
    ShakeStepTick = TickCounter;
    return 1;
}

s32 CmdStopTimerShake(platform::Hwnd, const CommandArgs&) {
    ShakeMode = 0;
    return 1;
}

// Animation channels.

s32 CmdStartAnimation(platform::Hwnd hwnd, const CommandArgs& a) {
    // The first two operands change places for the callee. The third is optional, and -1 stands
    // for its absence.
    StartAnimChannel(hwnd, a.E(1), a.E(0), 0, a.count > 2 ? a.E(2) : -1);
    return 1;
}

s32 CmdRestartAnimation(platform::Hwnd, const CommandArgs& a) {
    if (!IsAnimChannel(a.E(0))) return 1;
    AnimChannel& ch = AnimChannelTable[a.E(0)];
    // Frames run from 0 to frame_count - 1, so this value is one past the last frame and cannot be
    // mistaken for a frame being shown. The stop request is cleared as well, or it would still
    // apply to the restarted run.
    ch.current = ch.frame_count;
    ch.stop_request = 0;
    return 1;
}

// A channel outside the table is ignored, as the restart does.
s32 CmdStopAnimation(platform::Hwnd hwnd, const CommandArgs& a) {
    if (!IsAnimChannel(a.E(0))) return 1;
    // Opcode 44 only asks for a stop and leaves it to the channel; the other form stops it
    // directly.
    if (a.opcode == 44) RequestAnimStop(hwnd, a.E(0));
    else StopAnimChannel(hwnd, a.E(0));
    return 1;
}

// A channel without frames never reaches a last frame, so it is not waited for.
s32 CmdWaitAnimationEnd(platform::Hwnd hwnd, const CommandArgs& a) {
    if (!IsAnimChannel(a.E(0))) return 1;
    AnimChannel& ch = AnimChannelTable[a.E(0)];
    if (ch.frame_count == 0) return 1;
    // Starts the run over, so that a last frame reached earlier does not end the wait. With 8
    // frames the index is set to 8, and the loop ends once the ticks have brought it to 7.
    ch.current = ch.frame_count;
    LockUiForEffect(hwnd);
    // The channels advance only through the tick in this loop, and the pump keeps window messages
    // flowing meanwhile. EngineState 3 ends the wait even if the last frame never comes.
    while (EngineState != 3) {
        TickAnimChannels();
        if (ch.current == ch.frame_count - 1) break;
        platform::SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
    }
    UnlockUiAfterEffect(hwnd);
    // Reached from both ways out of the loop; -1 is no frame, so the channel is left idle.
    ch.current = -1;
    return 1;
}

}  // namespace velmora
