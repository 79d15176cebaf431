/*
 * Runs a menu of text rows in a box over the scene and returns the chosen row. RunChoiceMenu
 * gathers the queued lines into ChoiceSet and measures them, OpenChoiceBox sizes, draws and fades
 * in the box, WaitForChoice polls pointer, keys and backlog until something ends the wait, and
 * CloseChoiceBox frees the images. Drawing and hit tests share the box position, size and tile
 * count, so these must be set before a row is drawn. After the fade the box lives in its own
 * image, which DrawChoiceBoxOverlay blends over the scene.
 */
#include "frame/window_state.h"
#include "text/choice_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/blit.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/fonts.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

ChoiceSetRecord ChoiceSet;
// 0 while the box is open, 2 otherwise. The image alone does not tell, since it already exists
// during the fade.
s32 ChoiceBoxClosed = 2;
s32 ChoiceSkinPicture = 0;
// A starting value only: OpenChoiceBox replaces it with a position worked out from the box size.
Point ChoiceBoxPosition{670, 90};
Size ChoiceBoxSize;
s32 ChoiceBoxTiles = 0;
Image ChoiceBoxImage;
// The rows in their idle look, used as the picture that fades in.
Image ChoiceCleanBoxImage;
// A copy of the first row's band. Its alpha decides which points of any row count as hits, since
// the rows share one skin shape.
Image ChoiceRowTemplate;

namespace {

using namespace platform;

constexpr s32 kBoxBottomMargin = 20;
constexpr s32 kBoxCentreY = 200;
constexpr s32 kRowBandLines = 47;  // the skin drawn one line lower when pressed
constexpr s32 kTextAdvance = 24;
constexpr s32 kHalfAdvance = 12;
constexpr s32 kTextSize = 24;
constexpr s32 kMinchoFace = 1;
constexpr u32 kNumpad2 = VK_NUMPAD0 + 2;
constexpr u32 kNumpad4 = VK_NUMPAD0 + 4;
constexpr u32 kNumpad6 = VK_NUMPAD0 + 6;
constexpr u32 kNumpad8 = VK_NUMPAD0 + 8;
// Backlog buttons of window styles 0 and 1.
constexpr s32 kBacklogButtons[2] = {2, 12};
// COLORREF
constexpr u32 kNormalColour = 0xFFFFFF;
constexpr u32 kDisabledColour = 0x808080;
constexpr u32 kExtraColour = 0x00FFFF;
// The hint row's text, converted once.
const char* ExtraItemText() {
    // Static, because ChoiceSet keeps the returned pointer for as long as the menu runs.
    static const std::string text = Utf8ToSjis("ＥＤナビ");
    return text.c_str();
}

// The hover drawing last made: its row and whether it showed the press.
// kNoDrawing makes the next drawing happen whatever it shows.
constexpr s32 kNoDrawing = -2;
s32 g_drawn_row = kNoDrawing;
bool g_drawn_pressed = false;

bool BoxExists() { return ChoiceBoxImage.bits != nullptr; }
bool BoxShown() { return ChoiceBoxClosed == 0 && BoxExists(); }

// Down and pressed since the previous query of the key.
bool Pressed(u32 vk) { return (static_cast<u16>(GetAsyncKeyState(vk)) & 0x8001) == 0x8001; }
bool PressedEither(u32 a, u32 b) {
    // Both are asked every pass, so neither keeps a stale press.
    const bool first = Pressed(a);
    const bool second = Pressed(b);
    return first || second;
}

bool Enabled(const ChoiceSetRecord& set, s32 row) { return set.flags[row] != kChoiceRowDisabled; }

s32 FirstEnabled(const ChoiceSetRecord& set) {
    for (s32 r = 0; r < set.count; ++r)
        if (Enabled(set, r)) return r;
    return -1;
}

s32 LastEnabled(const ChoiceSetRecord& set) {
    for (s32 r = set.count - 1; r >= 0; --r)
        if (Enabled(set, r)) return r;
    return -1;
}

// The next enabled row from `from` in the direction, wrapping; `from` itself
// when it is the only one. -1 leaves the focus as it was when none is.
s32 StepEnabled(const ChoiceSetRecord& set, s32 from, s32 step) {
    // Without a focus, either direction starts at the first enabled row.
    if (from < 0 || from >= set.count) return FirstEnabled(set);
    for (s32 i = 1; i <= set.count; ++i) {
        // Adding count after the first remainder keeps the index positive: with 4 rows, going up
        // from row 0 gives (-1 + 4) % 4 = 3. The loop runs to count, so `from` itself is tried
        // last.
        const s32 r = ((from + step * i) % set.count + set.count) % set.count;
        if (Enabled(set, r)) return r;
    }
    return from;
}

// The focus after this pass's keys, from focus f.
s32 KeyboardFocus(const ChoiceSetRecord& set, s32 f) {
    // Turns "no enabled row" into "focus unchanged", so the caller never sees a key press clear
    // the focus.
    auto keep = [f](s32 r) { return r >= 0 ? r : f; };
    if (PressedEither(VK_LEFT, kNumpad4)) f = keep(FirstEnabled(set));
    if (PressedEither(VK_RIGHT, kNumpad6)) f = keep(LastEnabled(set));
    if (PressedEither(VK_UP, kNumpad8)) f = keep(StepEnabled(set, f, -1));
    if (PressedEither(VK_DOWN, kNumpad2)) f = keep(StepEnabled(set, f, 1));
    return f;
}

// The row under a point relative to the box: its band holds the point and
// the template is opaque there, so the skin's corners and the gaps are no
// row. -1 for none, and while the backlog or a message box is open.
s32 RowAt(const ChoiceSetRecord& set, Point p, bool enabled_only) {
    if (BacklogOpen != 0 || MessageBoxOpen != 0) return -1;
    if (p.x < 0 || p.x >= ChoiceBoxSize.width || p.y < 0) return -1;
    const s32 pitch = set.Pitch();
    for (s32 r = 0; r < set.count; ++r) {
        const s32 top = pitch * r;
        // The pitch from row to row can exceed the row height; a point in the gap between matches
        // no row.
        if (p.y < top || p.y >= top + set.rowHeight) continue;
        if (AlphaAt(ChoiceRowTemplate, Point{p.x, p.y - top}) == 0) continue;
        // A disabled row ends the search instead of being skipped, as the point cannot belong to
        // another row.
        if (enabled_only && !Enabled(set, r)) return -1;
        return r;
    }
    return -1;
}

// A screen point in box coordinates.
bool ScreenToBox(Hwnd hwnd, Point screen, Point* out) {
    // Three steps: screen to client area, client area to canvas so that a scaled window still hits
    // the right row, then canvas to box.
    Point p = screen;
    if (!ScreenToClient(hwnd, &p)) return false;
    p = ScalePointToCanvas(p);
    *out = Point{p.x - ChoiceBoxPosition.x, p.y - ChoiceBoxPosition.y};
    return true;
}

s32 PointerRow(const ChoiceSetRecord& set) {
    Point screen;
    Point p;
    if (!BoxExists() || !GetCursorPos(&screen) || !ScreenToBox(MainWindow, screen, &p)) return -1;
    return RowAt(set, p, true);
}

void DrawAllRows(Hwnd hwnd, const Image& image, const ChoiceSetRecord& set) {
    // Needs ChoiceBoxSize and ChoiceBoxTiles for this set, which DrawChoiceRow reads as globals.
    for (s32 r = 0; r < set.count; ++r) DrawChoiceRow(hwnd, image, set, r, kChoiceRowIdle, 0);
}

void PresentBox(s32 repaint) {
    PresentRect(ChoiceBoxPosition.x, ChoiceBoxPosition.y, ChoiceBoxSize.width, ChoiceBoxSize.height, repaint);
}

void ReleaseBoxImages() {
    ReleaseImage(&ChoiceBoxImage);
    ReleaseImage(&ChoiceCleanBoxImage);
    ReleaseImage(&ChoiceRowTemplate);
}

// The hover highlight follows the pointer row and the left button.
void DrawHover(Hwnd hwnd, ChoiceSetRecord* set, s32 row) {
    const bool pressed = GetKeyState(VK_LBUTTON) < 0 && IgnoreNextLeftRelease == 0;
    // The wait loop comes here on each pass; without this test the rows would be redrawn and
    // presented even with nothing changed.
    if (row == g_drawn_row && pressed == g_drawn_pressed) return;
    // set->current still names the row of the previous pass here, so this must run before
    // PollChoice stores the new one, or the old highlight would stay.
    if (set->current >= 0 && set->current != row)
        DrawChoiceRow(hwnd, ChoiceBoxImage, *set, set->current, kChoiceRowIdle, 1);
    if (row >= 0) DrawChoiceRow(hwnd, ChoiceBoxImage, *set, row, pressed ? kChoiceRowPressed : kChoiceRowHover, 1);
    g_drawn_row = row;
    g_drawn_pressed = pressed;
}

// The right button's action of the "mouse" setting while a menu waits.
void RightButtonAction(Hwnd hwnd) {
    switch (Settings.mouse) {
        case 3: HideTextWindowUntilInput(hwnd); break;
        case 4: MinimiseGame(hwnd); break;
        case 5: {
            // The backlog opens this way only if a backlog button of either window style is
            // enabled or the backlog is already current, and a text window is shown.
            const bool button = SystemButtonEnable[kBacklogButtons[0]] != 0 ||
                                SystemButtonEnable[kBacklogButtons[1]] != 0 || CurrentTextWindow == kBacklogWindow;
            if (IsTextWindowShown(-1) != 0 && button) BacklogStepUp(hwnd);
            break;
        }
        default: break;
    }
}

// What one poll yields besides a row.
constexpr s32 kNothing = -2;

// One pass of input. Returns a row that may be chosen now, -1 for a right-button cancel, or
// kNothing. A row is only reported, not chosen: WaitForChoice still needs a click, Space or Enter.
s32 PollChoice(Hwnd hwnd, ChoiceSetRecord* set, s32 right_cancel) {
    if (MinimiseState != 0 || MessageBoxOpen != 0 || GetActiveWindow() == kNoWindow) return kNothing;
    s32 row = -1;
    if (CurrentTextWindow != kBacklogWindow) {
        const s32 focus = KeyboardFocus(*set, set->current);
        // The keys choose a row by moving the mouse pointer onto it, and PointerRow then reads it
        // back. Keyboard and mouse thus share one hit test and one highlight.
        if (focus != set->current && focus >= 0)
            SetCursorInWindow(hwnd, ChoiceBoxPosition.x + set->pointerX,
                              ChoiceBoxPosition.y + set->textY + set->Pitch() * focus);
        row = PointerRow(*set);
        TickAnimChannels();
    }
    if (CancelRequest != 0) {
        CancelSkip();
        CancelAuto();
        // An open backlog takes the cancel first, even where the menu itself may be cancelled;
        // leaving the menu then needs a second one.
        if (BacklogOpen != 0) {
            CancelRequest = 0;
            ClickRequest = 0;
            BacklogCloseRequest = 1;
            return kNothing;
        }
        if (right_cancel != 0) {
            set->current = row;
            return -1;
        }
        CancelRequest = 0;
        ClickRequest = 0;
        RightButtonAction(hwnd);
        return kNothing;
    }
    if (CurrentTextWindow == kBacklogWindow) return kNothing;
    // With no row, DrawHover takes the highlight off while the backlog is open.
    if (BacklogOpen != 0) row = -1;
    DrawHover(hwnd, set, row);
    // The pointer must have rested on the row for two passes.
    const s32 rested = row >= 0 && row == set->current ? row : kNothing;
    // Stored after the comparison. Arriving on row 2 yields kNothing in the first pass and 2 in
    // the next, so a click while the pointer merely crosses a row does not choose it.
    set->current = row;
    return rested;
}

// The backlog is steered from the menu: the arrows while it is current,
// else the wheel.
void SteerBacklog(Hwnd hwnd) {
    if (GetActiveWindow() != kNoWindow && IsTextWindowShown(-1) != 0) {
        if (CurrentTextWindow == kBacklogWindow) {
            if (PressedEither(VK_DOWN, kNumpad2)) BacklogStepDown(hwnd);
            if (PressedEither(VK_UP, kNumpad8)) BacklogStepUp(hwnd);
        } else if (WheelLatch == 1) {
            BacklogStepUp(hwnd);
        } else if (WheelLatch == 0) {
            BacklogStepDown(hwnd);
        }
        // Cleared in the keyboard branch too, so a wheel turn made while the backlog is current is
        // not replayed once it closes.
        WheelLatch = -1;
    }
    if (BacklogCloseRequest != 0) CloseBacklog(hwnd);
}

void WaitChoiceKeysReleased(Hwnd hwnd) { WaitKeysReleased(hwnd, 0, 1, 1); }

}  // namespace

ChoiceBoxGeometry ChoiceBoxSizeFor(s32 count, s32 widest) {
    // Half a tile of text width or more takes a whole tile.
    const s64 t = s64{25} * widest / 2;
    // t allows 12.5 pixels per byte, so 20 bytes need 250. Whole tiles are counted first, then a
    // remainder of at least half a tile adds one more.
    const s64 tiles = t / kChoiceTileWidth + (t % kChoiceTileWidth >= kChoiceTileWidth / 2 ? 1 : 0);
    return ChoiceBoxGeometry{static_cast<s32>(tiles), static_cast<s32>(2 * kChoiceCapWidth + kChoiceTileWidth * tiles),
                             (kChoiceBandHeight + kChoiceRowGap) * count};
}

Point ChoiceBoxPositionFor(s32 width, s32 height) {
    const s32 x = (kCanvasWidth - width) / 2;
    // The box is centred on y 200 but not above the canvas: height 100 starts at 150, height 500
    // would start at -50 and is held at 0. The bottom margin is applied last and so wins over
    // both.
    s32 y = std::max(kBoxCentreY - height / 2, 0);
    if (y >= kCanvasHeight - height - kBoxBottomMargin) y = kCanvasHeight - height - kBoxBottomMargin;
    return Point{x, y};
}

void DrawChoiceRow(Hwnd, const Image& image, const ChoiceSetRecord& set, s32 row, s32 state, s32 present) {
    if (image.bits == nullptr || row < 0 || row >= set.count) return;
    const u8 flag = set.flags[row];
    // A disabled row keeps the idle skin whatever state is asked for; only its text colour sets it
    // apart.
    if (flag == kChoiceRowDisabled) state = kChoiceRowIdle;
    state = std::clamp(state, kChoiceRowIdle, kChoiceRowPressed);
    const s32 top = set.Pitch() * row;
    const s32 width = ChoiceBoxSize.width;
    // A pressed row lies one line lower than an idle one. Clearing the whole band first removes
    // that extra line, and the old text, when the state changes back.
    ClearImageRect(image, Rect{0, top, width, top + kRowBandLines});

    const s32 down = state == kChoiceRowPressed ? 1 : 0;
    // The skin picture stacks one band for each state, so the state number picks the band's top
    // line.
    const s32 band = kChoiceBandHeight * state;
    const s32 tiles = ChoiceBoxTiles;
    auto skin = [&](s32 x, s32 from, s32 span) {
        Blit(image, Point{x, top + down}, ChoiceSkinImage, Rect{from, band, from + span, band + kChoiceBandHeight},
             BlendMode::Copy);
    };
    skin(0, 0, kChoiceCapWidth);
    // The skin holds left cap, one tile and right cap side by side. The tile is repeated to fill
    // the width, and the right cap is read from just past it.
    for (s32 i = 0; i < tiles; ++i) skin(kChoiceCapWidth + kChoiceTileWidth * i, kChoiceCapWidth, kChoiceTileWidth);
    skin(kChoiceCapWidth + kChoiceTileWidth * tiles, kChoiceCapWidth + kChoiceTileWidth, kChoiceCapWidth);

    const char* text = ExpandTextMacros(set.texts[row] != nullptr ? set.texts[row] : "");
    // MessageFont and CellAdvance are globals and keep the menu's values after this call. The old
    // font is deleted first, so drawing many rows does not pile up font handles.
    DeleteFont(MessageFont);
    MessageFont = CreateTextFont(FontFaceTable[kMinchoFace], FW_NORMAL, kTextSize);
    CellAdvance = kTextAdvance;
    const u32 colour = flag == kChoiceRowDisabled ? kDisabledColour : flag == kChoiceRowExtra ? kExtraColour
                                                                                               : kNormalColour;
    // Every row starts at one x, so the widest text is centred.
    const s32 x = static_cast<s32>((s64{width} - s64{kHalfAdvance} * set.widest) / 2);
    DrawChoiceText(image, text, Point{x, top + set.textY + down}, colour);

    if (present != 0)
        PresentRect(ChoiceBoxPosition.x, ChoiceBoxPosition.y + top, width, kRowBandLines, 1);
}

void OpenChoiceBox(Hwnd hwnd, ChoiceSetRecord* set) {
    const ChoiceBoxGeometry g = ChoiceBoxSizeFor(set->count, set->widest);
    ChoiceBoxTiles = g.tiles;
    ChoiceBoxSize = Size{g.width, g.height};
    ReleaseBoxImages();
    // No rows, no box: the wait runs without one.
    if (set->count <= 0) return;
    if (CreateImage(&ChoiceBoxImage, g.width, g.height, 4) == 0 ||
        CreateImage(&ChoiceCleanBoxImage, g.width, g.height, 4) == 0 ||
        CreateImage(&ChoiceRowTemplate, g.width, kChoiceBandHeight, 4) == 0) {
        // A box is kept only with its three images complete. Without them BoxExists is false, so
        // drawing and pointer tests find no box.
        ReleaseBoxImages();
        return;
    }
    ClearImage(ChoiceBoxImage);
    ClearImage(ChoiceCleanBoxImage);
    ClearImage(ChoiceRowTemplate);

    ChoiceBoxPosition = ChoiceBoxPositionFor(g.width, g.height);
    const Point at = ChoiceBoxPosition;
    // One pixel left of the box: the pointer starts near the rows but on none, so an early click
    // cannot choose.
    if (Settings.mouseauto != 0 && GetActiveWindow() == MainWindow) SetCursorInWindow(hwnd, at.x - 1, at.y + 14);

    DrawAllRows(hwnd, ChoiceCleanBoxImage, *set);

    // The box fades in over the scene; the scene surfaces are given back as
    // they were, so from now on the box is an overlay.
    Image* main = SurfaceImage(kSurfaceMainBuf);
    Image* back = SurfaceImage(kSurfaceBackBuf);
    if (main->bits != nullptr && back->bits != nullptr) {
        Image main_copy;
        Image back_copy;
        if (CreateImage(&main_copy, main->width, main->height, main->bytesPerPixel) != 0 &&
            CreateImage(&back_copy, back->width, back->height, back->bytesPerPixel) != 0) {
            std::memcpy(main_copy.bits, main->bits, static_cast<size_t>(ImageByteSize(*main)));
            std::memcpy(back_copy.bits, back->bits, static_cast<size_t>(ImageByteSize(*back)));
            // The back buffer receives the current scene with the box blended in, so the wipe
            // changes nothing but the box area. If either copy above could not be created, the
            // fade is skipped and the box simply appears.
            CopySurface(kSurfaceBackBuf, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
            const Rect box{at.x, at.y, at.x + g.width, at.y + g.height};
            BlitClipped(*back, at, ChoiceCleanBoxImage, Rect{0, 0, g.width, g.height}, BlendMode::Blend, box);
            SoftWipeIn(hwnd, 1, 2);
            std::memcpy(main->bits, main_copy.bits, static_cast<size_t>(ImageByteSize(*main)));
            std::memcpy(back->bits, back_copy.bits, static_cast<size_t>(ImageByteSize(*back)));
        }
        ReleaseImage(&main_copy);
        ReleaseImage(&back_copy);
    }

    DrawAllRows(hwnd, ChoiceBoxImage, *set);
    // Set after the wipe, since DrawChoiceBoxOverlay draws nothing until then and would otherwise
    // lay the finished box over its own fade.
    ChoiceBoxClosed = 0;
    // Taken once the rows are drawn, as the template needs the alpha of a finished idle row.
    Blit(ChoiceRowTemplate, Point{0, 0}, ChoiceBoxImage, Rect{0, 0, g.width, kChoiceBandHeight}, BlendMode::Copy);
    PresentBox(1);
}

s32 WaitForChoice(Hwnd hwnd, ChoiceSetRecord* set, s32 right_cancel) {
    // Keys still down from before the menu must be let go first, so the press that advanced the
    // text does not also choose a row.
    WaitChoiceKeysReleased(hwnd);
    g_drawn_row = kNoDrawing;
    g_drawn_pressed = false;
    s32 result = kChoiceStopped;
    for (;;) {
        SleepFor(1);
        RefreshDirtyScene();
        const s32 yielded = PollChoice(hwnd, set, right_cancel);
        if (yielded == -1) {
            result = kChoiceRightCancel;
            break;
        }
        // Space counts for as long as it is held, while a click and Enter arrive as latched
        // requests.
        const bool asked = ClickRequest != 0 || GetKeyState(VK_SPACE) < 0 || KeyLatches.enter != 0;
        if (asked && yielded >= 0) {
            PumpOnceAndCheckQuit(hwnd);
            // A keyboard choice shows the pressed row; a mouse press showed it.
            if (ClickRequest == 0) DrawChoiceRow(hwnd, ChoiceBoxImage, *set, yielded, kChoiceRowPressed, 1);
            result = yielded;
            break;
        }
        // Confirming without a row under the pointer chooses nothing but still stops auto and skip
        // mode.
        if (asked) {
            CancelAuto();
            CancelSkip();
        }
        ClickRequest = 0;
        SteerBacklog(hwnd);
        // Dropped before the pump at the end of the pass, so requests it raises are still there
        // for the next poll.
        CancelRequest = 0;
        ClickRequest = 0;
        // Leaves at once, without the redraw below. The flag stays set because RunChoiceMenu tests
        // it and clears it.
        if (WaitCancelFlag != 0) return kChoiceWaitCancelled;
        if (PumpOnceAndCheckQuit(hwnd) == 0 || EngineState == 3) {
            if (ReturnTarget != 0 && BacklogOpen != 0) CloseBacklog(hwnd);
            return kChoiceStopped;
        }
    }
    if (BacklogOpen != 0) {
        CancelRequest = 0;
        ClickRequest = 0;
        CloseBacklog(hwnd);
    }
    if (result >= 0) MenuWaitState = 0;
    WaitChoiceKeysReleased(hwnd);
    if (BoxExists() && ChoiceBoxClosed == 0) {
        // Puts the rows back to idle, so the chosen row's pressed look does not remain.
        DrawAllRows(hwnd, ChoiceBoxImage, *set);
        PresentBox(1);
    }
    return result;
}

// Returns the chosen row, the row count on a right cancel or a stop, or -1 when the wait was
// cancelled from elsewhere. The lines must be queued beforehand; a count above what the queue or
// the set holds is cut down.
s32 RunChoiceMenu(Hwnd hwnd, s32 count, s32 right_cancel, s32 extra_item) {
    const bool hint_row = extra_item != 0 && Settings.hint != 0 && SceneReplayMode == 0;
    // The set holds 16 rows, one of them the hint row when it is shown.
    const s32 room = hint_row ? kChoiceRows - 1 : kChoiceRows;
    count = std::clamp(count, 0, std::min(MessageQueue.count, room));

    // The lines stay in their slots while the menu runs; only the count of
    // the queue starts again.
    ChoiceSetRecord& set = ChoiceSet;
    set = ChoiceSetRecord{};
    for (s32 i = 0; i < count; ++i) {
        set.texts[i] = MessageLineText(i);
        // Lines of another kind than kLinePlain still take up a row and an index, but cannot be
        // chosen.
        set.flags[i] = MessageQueue.kinds[i] == kLinePlain ? kChoiceRowNormal : kChoiceRowDisabled;
    }
    ClearMessageQueue();
    const TextWindow& shown = TextWindowTable[std::clamp(CurrentTextWindow, 0, kTextWindowCount - 1)];
    CurrentVoiceId = BacklogLineVoice(shown.pageRingIndex);
    if (hint_row) {
        set.texts[count] = ExtraItemText();
        set.flags[count] = kChoiceRowExtra;
        ++count;
    }
    set.count = count;
    for (s32 i = 0; i < count; ++i) {
        const char* text = ExpandTextMacros(set.texts[i] != nullptr ? set.texts[i] : "");
        // Measured in bytes after macro expansion, because DrawChoiceRow draws the expanded text.
        // This has to be done before the box is opened, as its width follows from it.
        set.widest = std::max(set.widest, static_cast<s32>(std::strlen(text)));
    }
    OpenChoiceBox(hwnd, &set);

    // Also lets ClearChoiceHover act, which ignores calls unless this is 1. Each way out below
    // sets it back to 0.
    MenuWaitState = 1;
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), -1, -1, 1, -1, -1);
    UpdateSystemButtons(hwnd, -1, -1, -1, 1, 1);

    const s32 result = EngineState == 3 ? kChoiceStopped : WaitForChoice(hwnd, &set, right_cancel);
    if (result == kChoiceRightCancel) {
        MenuWaitState = 0;
        CloseChoiceBox(hwnd);
        UpdateSystemButtons(hwnd, -1, 1, 1, 1, 1);
        CurrentVoiceId = -1;
        // Keeps the cancel result independent of the hint setting. Three lines with the hint row
        // return 4; with the setting off the row is missing, and 3 + 1 gives 4 again. In scene
        // replay with the setting on, nothing is added and the result is 3.
        const bool hidden_by_setting = extra_item != 0 && !hint_row && Settings.hint == 0;
        return count + (hidden_by_setting ? 1 : 0);
    }
    if (WaitCancelFlag != 0) {
        MenuWaitState = 0;
        WaitCancelFlag = 0;
        CloseChoiceBox(hwnd);
        UpdateSystemButtons(hwnd, -1, 1, 1, 1, 1);
        CurrentVoiceId = -1;
        return -1;
    }
    // A stop, during the wait or before it, never reads as a row.
    const s32 chosen = result >= 0 ? result : count;
    set.current = chosen;
    MenuWaitState = 0;
    CloseChoiceBox(hwnd);
    UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, 1, -1, -1);
    UpdateSystemButtons(hwnd, -1, 1, 1, 1, 1);
    CurrentVoiceId = -1;
    return chosen;
}

void DrawChoiceBoxOverlay(Hwnd, const Image& target, Point origin, const Size& size) {
    if (ChoiceBoxClosed != 0 || CurrentTextWindow == kBacklogWindow || !BoxExists()) return;
    // Only the area being redrawn is touched; the box keeps its own position and is cut to that
    // rectangle.
    const Rect clip{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    BlitClipped(target, ChoiceBoxPosition, ChoiceBoxImage, Rect{0, 0, ChoiceBoxImage.width, ChoiceBoxImage.height},
                BlendMode::Blend, clip);
}

void CloseChoiceBox(Hwnd) {
    if (!BoxExists()) return;
    // The box is marked closed and its images are freed before the area is presented, so the
    // overlay no longer draws it there. Position and size stay set because PresentBox still needs
    // them.
    ChoiceBoxClosed = 2;
    ReleaseBoxImages();
    PresentBox(0);
}

void CloseChoiceBoxAndPump(Hwnd hwnd) {
    CloseChoiceBox(hwnd);
    PumpOnceAndCheckQuit(hwnd);
}

s32 HitTestChoiceBox(Hwnd hwnd, Point screen) {
    if (!BoxShown() || CurrentTextWindow == kBacklogWindow) return 0;
    Point p;
    if (!ScreenToBox(hwnd, screen, &p)) return 0;
    // Disabled rows, gaps and transparent corners count as outside the box.
    return RowAt(ChoiceSet, p, true) >= 0 ? 1 : 0;
}

void ClearChoiceHover(Hwnd hwnd) {
    if (MenuWaitState != 1 || ChoiceSet.current < 0) return;
    DrawChoiceRow(hwnd, ChoiceBoxImage, ChoiceSet, ChoiceSet.current, kChoiceRowIdle, 1);
    // Without a current row, the pointer must again rest for two passes before a row can be
    // chosen.
    ChoiceSet.current = -1;
    // The highlight comes back where the pointer is once the menu polls again.
    g_drawn_row = kNoDrawing;
}

void ResetChoiceBoxState() {
    // Unlike CloseChoiceBox, this presents nothing: the box's area on screen stays as it is until
    // something else redraws it.
    ReleaseBoxImages();
    ChoiceSet = ChoiceSetRecord{};
    ChoiceBoxClosed = 2;
    ChoiceBoxPosition = Point{670, 90};
    ChoiceBoxSize = Size{};
    ChoiceBoxTiles = 0;
    g_drawn_row = kNoDrawing;
    g_drawn_pressed = false;
}

}  // namespace velmora
