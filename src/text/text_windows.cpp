/*
 * Holds the text windows, the styles they share and the stack of windows on screen, and loads the
 * panel pictures they are drawn from. Windows of one style share its panel images, while each
 * window has a text layer of its own. Opening a page shows the current window, loads its panels,
 * updates the buttons, picks the panel with or without the name plate and clears the old text.
 * Most lookups go through WindowStyle, which falls back to style 0 for a bad number. The visible
 * list runs from bottom to top and ends at -1.
 */
#include "text/text_windows.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "platform/windows.h"
#include "text/backlog_viewer.h"
#include "text/fonts.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {

namespace {

// Starting layouts: style 0 is a four-line box with buttons 0 to 7, style 1 a five-line box with
// buttons 10 to 14, and the remaining one the fifteen-line backlog page.
TextStyle InitialStyle(s32 index) {
    TextStyle s;
    switch (index) {
    case 0:
        s.panelBase = 0;
        s.originX = 70, s.originY = 48, s.originNoSpeakerX = 70, s.originNoSpeakerY = 44;
        s.nameMode = 1, s.nameX = 50, s.nameY = 12;
        s.linesPerPage = 4, s.charsPerLine = 28;
        s.indicatorX = 766, s.indicatorY = 125;
        s.mainFace = 1, s.mainSize = 24, s.rubyFace = 1, s.nameFace = 1;
        s.cellSize = 24, s.linePitch = 37;
        s.firstSystemButton = 0, s.systemButtonCount = 8;
        break;
    case 1:
        s.panelBase = 10;
        s.originX = 120, s.originY = 101, s.originNoSpeakerX = 120, s.originNoSpeakerY = 101;
        s.nameMode = 1, s.nameX = 100, s.nameY = 74;
        s.linesPerPage = 5, s.charsPerLine = 28;
        s.indicatorX = 606, s.indicatorY = 182;
        s.mainFace = 1, s.mainSize = 18, s.rubyFace = 1, s.nameFace = 0;
        s.cellSize = 18, s.linePitch = 27;
        s.firstSystemButton = 10, s.systemButtonCount = 5;
        break;
    default:
        s.panelBase = 20;
        s.originX = 24, s.originY = 22, s.originNoSpeakerX = 24, s.originNoSpeakerY = 22;
        s.nameMode = 0, s.nameX = 0, s.nameY = 0;
        s.linesPerPage = 15, s.charsPerLine = 28;
        // Both coordinates negative means that the style has no wait indicator;
        // HasWaitIndicatorPos tests for this.
        s.indicatorX = -1, s.indicatorY = -1;
        s.mainFace = 1, s.mainSize = 24, s.rubyFace = 1, s.nameFace = 0;
        s.cellSize = 24, s.linePitch = 37;
        // A count of 0 keeps the panel drawing and hit test loops empty for this style.
        s.firstSystemButton = 20, s.systemButtonCount = 0;
        break;
    }
    return s;
}

// Windows 0 and 1 put style 0 at the bottom and top of the canvas, and 2 and 3 do the same for
// style 1. The backlog window takes style 2, and the others start as style 0 at 160,200.
TextWindow InitialWindow(s32 id) {
    TextWindow w;
    if (id == 0) w.style = 0, w.x = 0, w.y = 449;
    else if (id == 1) w.style = 0, w.x = 0, w.y = 0;
    else if (id == 2) w.style = 1, w.x = 0, w.y = 360;
    else if (id == 3) w.style = 1, w.x = 0, w.y = 0;
    else if (id == kBacklogWindow) w.style = 2, w.x = 0, w.y = 0;
    else w.style = 0, w.x = 160, w.y = 200;
    // The pixel size LoadTextWindowPanels expects of a text layer.
    w.textLayer.bytesPerPixel = 4;
    return w;
}

}  // namespace

TextStyle TextStyleTable[kTextStyleCount] = {InitialStyle(0), InitialStyle(1), InitialStyle(2)};
TextWindow TextWindowTable[kTextWindowCount] = {
    InitialWindow(0),  InitialWindow(1),  InitialWindow(2),  InitialWindow(3),  InitialWindow(4),  InitialWindow(5),
    InitialWindow(6),  InitialWindow(7),  InitialWindow(8),  InitialWindow(9),  InitialWindow(10), InitialWindow(11),
    InitialWindow(12), InitialWindow(13), InitialWindow(14), InitialWindow(15)};
// Shown windows from bottom to top, closed by -1. With all 16 places taken there is no closing -1,
// so loops must stop at the array's size too.
s32 VisibleWindowList[kTextWindowCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
s32 SavedVisibleWindowList[kTextWindowCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
s32 CurrentTextWindow = 0;
// Non-zero while the face layer has to be brought back by RestoreSavedTextWindows.
s32 FaceHiddenByBacklog = 0;
s32 MessageWindowId = 0;
// The gothic and the mincho face.
const char* const FontFaceTable[2] = {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E",
                                      "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"};
Image HelpPageImages[2];
// The entry held by each picture slot, -1 for none; LoadHelpPages uses it to skip a reload.
s32 HelpPageIds[2] = {-1, -1};

namespace {

bool ValidWindow(s32 id) { return id >= 0 && id < kTextWindowCount; }

// An unknown window or a style number outside the table becomes style 0, so the table can be
// indexed with the result without a further check.
s32 StyleIndexOf(s32 window) {
    if (!ValidWindow(window)) return 0;
    const s32 s = TextWindowTable[window].style;
    return s >= 0 && s < kTextStyleCount ? s : 0;
}

s32 VisibleCount() {
    s32 n = 0;
    while (n < kTextWindowCount && VisibleWindowList[n] != -1) ++n;
    return n;
}

// Removes the id and closes the gap; false when it is not in the list.
bool RemoveVisible(s32 id) {
    const s32 n = VisibleCount();
    for (s32 i = 0; i < n; ++i) {
        if (VisibleWindowList[i] != id) continue;
        // Moves the later windows down one place and so keeps their stacking order: removing 0
        // from 2, 0, 5 leaves 2, 5.
        for (s32 j = i; j + 1 < n; ++j) VisibleWindowList[j] = VisibleWindowList[j + 1];
        VisibleWindowList[n - 1] = -1;
        return true;
    }
    return false;
}

// Clears what was tied to the windows as they were shown. The selected backlog entry is not
// touched, so its row can be found again when the page returns.
void ForgetHoveredItems() {
    SystemButtonHover = -1;
    BacklogHoveredRow = -1;
    BacklogSelectedRow = -1;
}

s32 ChosenWeight(s32 smooth, s32 plain) { return Settings.chranti != 0 ? smooth : plain; }

// Any index other than 0 picks the second face, so a stray value cannot read past the table.
const char* FaceName(s32 index) { return FontFaceTable[index == 0 ? 0 : 1]; }

bool HasPixels(const Image& image) { return image.bits != nullptr; }

}  // namespace

const TextStyle& WindowStyle(s32 window) { return TextStyleTable[StyleIndexOf(window)]; }

Point GetTextOrigin(s32 window) {
    const TextStyle& s = WindowStyle(window);
    return Point{s.originX, s.originY};
}

Point GetTextOriginNoSpeaker(s32 window) {
    const TextStyle& s = WindowStyle(window);
    return Point{s.originNoSpeakerX, s.originNoSpeakerY};
}

Point GetNameLinePosition(s32 window, const char* line) {
    const TextStyle& s = WindowStyle(window);
    // Without a right edge the name starts at nameX; otherwise the code below centres it between
    // nameX and nameRight.
    if (s.nameRight < 0) return Point{s.nameX, s.nameY};
    static constexpr char kOpen[] = "\x81\x79";   // 【
    static constexpr char kClose[] = "\x81\x7A";  // 】
    char copy[196];
    const char* text = line != nullptr ? line : "";
    // Limits the copy to 195 bytes plus the terminator, cutting by Shift-JIS length so that a
    // two-byte character is not split.
    size_t n = SjisCutLength(text, sizeof copy - 1);
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    if (std::strncmp(copy, kOpen, 2) == 0) {
        // Only the bytes between the brackets count towards the width. If the closing bracket is
        // missing, the full length stays in use.
        if (const char* close = SjisFind(copy + 2, kClose)) n = static_cast<size_t>(close - (copy + 2));
    }
    // Each byte counts as half a character of the main font's size. Three two-byte characters at
    // size 24 make 6 * 24 / 2 = 72, and between nameX 50 and nameRight 250 the line starts at 50 +
    // (200 - 72) / 2 = 114.
    const s32 width = static_cast<s32>(n) * s.mainSize / 2;
    return Point{s.nameX + (s.nameRight - s.nameX - width) / 2, s.nameY};
}

// One non-negative coordinate is enough for the position to count.
s32 HasWaitIndicatorPos(s32 window) {
    const TextStyle& s = WindowStyle(window);
    return s.indicatorX < 0 && s.indicatorY < 0 ? 0 : 1;
}

Point GetWaitIndicatorPos(s32 window) {
    const TextStyle& s = WindowStyle(window);
    return Point{s.indicatorX, s.indicatorY};
}

// Returns the image that buttons and highlights are drawn into. It changes with panelVariant, so
// anything painted into one panel is missing from the other.
const Image& GetWindowImage(s32 window) {
    const TextStyle& s = WindowStyle(window);
    if (ValidWindow(window) && TextWindowTable[window].panelVariant == 1) return s.namePlatePanel;
    return s.livePanel;
}

// The copy made at load time, before any button was drawn; erasing means copying from here.
const Image& GetPristinePanel(s32 window) { return WindowStyle(window).pristinePanel; }

Rect GetWindowScreenRect(s32 window) {
    if (!ValidWindow(window)) return Rect{};
    const TextWindow& w = TextWindowTable[window];
    const Image& panel = GetWindowImage(window);
    // Clipped to the canvas. A window wholly outside comes out with its edges crossed, which
    // IsEmptyRect reports as empty.
    return Rect{std::max(w.x, 0), std::max(w.y, 0), std::min(w.x + panel.width, kCanvasWidth),
                std::min(w.y + panel.height, kCanvasHeight)};
}

s32 GetMainFontSize(s32 window) { return WindowStyle(window).mainSize; }
s32 GetNameFontSize(s32 window) { return WindowStyle(window).nameSize; }
s32 GetCellSize(s32 window) { return WindowStyle(window).cellSize; }
s32 GetLinePitch(s32 window) { return WindowStyle(window).linePitch; }
s32 GetNameMode(s32 window) { return WindowStyle(window).nameMode; }
s32 GetHideNameBrackets(s32 window) { return WindowStyle(window).hideNameBrackets; }

// A size of 0 or less asks for the style's own size; the ruby and name fonts follow the same rule.
platform::Hfont CreateMessageFont(s32 window, s32 size) {
    const TextStyle& s = WindowStyle(window);
    return CreateTextFont(FaceName(s.mainFace), ChosenWeight(s.mainWeightSmooth, s.mainWeightPlain),
                          size <= 0 ? s.mainSize : size);
}

platform::Hfont CreateRubyFont(s32 window, s32 size) {
    const TextStyle& s = WindowStyle(window);
    // Ruby is half the main size in whole numbers, so 24 gives 12 and 27 gives 13.
    return CreateTextFont(FaceName(s.rubyFace), ChosenWeight(s.rubyWeightSmooth, s.rubyWeightPlain),
                          (size <= 0 ? s.mainSize : size) / 2);
}

platform::Hfont CreateNameFont(s32 window, s32 size) {
    const TextStyle& s = WindowStyle(window);
    return CreateTextFont(FaceName(s.nameFace), ChosenWeight(s.nameWeightSmooth, s.nameWeightPlain),
                          size <= 0 ? s.nameSize : size);
}

// With -1 the question is whether any window is shown at all.
s32 IsTextWindowShown(s32 id) {
    for (s32 w : VisibleWindowList) {
        if (w == -1) break;
        if (id == -1 || w == id) return 1;
    }
    return 0;
}

// Hides one window, or all of them for -1, and returns 0 when there was nothing to hide. The hover
// state is forgotten even in that case.
s32 HideTextWindow(s32 id, s32 present) {
    ForgetHoveredItems();
    if (id == -1) {
        if (VisibleWindowList[0] == -1) return 0;
        for (s32& w : VisibleWindowList) w = -1;
    } else if (!RemoveVisible(id)) {
        return 0;
    }
    if (present != 0) PresentFullScreen(MainWindow);
    return 1;
}

s32 ShowTextWindowOnTop(s32 id) {
    // Taken out first and then appended, so a window already shown moves to the top and is not
    // listed twice.
    RemoveVisible(id);
    const s32 n = VisibleCount();
    if (n >= kTextWindowCount) return 0;
    VisibleWindowList[n] = id;
    return 1;
}

void SaveAndHideTextWindows(s32 present) {
    // Copied before hiding, because hiding all windows fills the list with -1.
    std::memcpy(SavedVisibleWindowList, VisibleWindowList, sizeof VisibleWindowList);
    HideTextWindow(-1, present);
}

// Renders the saved windows again from their places in the page ring, bottom to top. Each becomes
// the current window for its turn, so the topmost saved one is current at the end.
void RestoreSavedTextWindows(platform::Hwnd hwnd) {
    for (s32 id : SavedVisibleWindowList) {
        if (id == -1) break;
        if (!ValidWindow(id)) continue;
        CurrentTextWindow = id;
        RenderMessage(hwnd, TextWindowTable[id].pageRingIndex, 1);
    }
    if (FaceHiddenByBacklog != 0 && FaceLayer.id != -1) {
        FaceLayer.hidden = 0;
        const Rect r = FaceLayerRect();
        PresentTextRect(r);
        FaceHiddenByBacklog = 0;
    }
}

// Returns 1 plus the id of the topmost window under the point, or 0 for none, so window 0 can be
// told from a miss.
s32 HitTestTextWindows(platform::Hwnd hwnd, platform::sptr packed_point) {
    // The halves are read as signed 16-bit values, since screen coordinates can be negative with
    // several monitors: 0xFFFB means -5.
    Point p{static_cast<s16>(packed_point & 0xFFFF), static_cast<s16>((packed_point >> 16) & 0xFFFF)};
    platform::ScreenToClient(hwnd, &p);
    s32 hit = 0;
    for (s32 id : VisibleWindowList) {
        if (id == -1) break;
        const Rect r = ScaleRectToScreen(GetWindowScreenRect(id));
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) hit = 1 + id;
    }
    return hit;
}

// Loads a style's pictures unless the wanted ones are already in. A style that follows the messwa
// setting is loaded again when the design changes; a fixed one is loaded once.
s32 LoadStylePanels(platform::Hwnd hwnd, s32 style) {
    if (style < 0 || style >= kTextStyleCount) return 0;
    TextStyle& s = TextStyleTable[style];
    // Designs 0 to 4; any other value (word 250 can hold 7) shows design 3,
    // as the settings screen's default does.
    const s32 messwa = Settings.messwa >= 0 && Settings.messwa <= 4 ? Settings.messwa : 3;
    s32 number = s.panelBase;
    if (s.followsMesswa == 0) {
        if (HasPixels(s.livePanel)) return 1;
    } else {
        if (HasPixels(s.livePanel) && s.loadedMesswa == messwa + 1) return 1;
        // With name plates each design takes two consecutive pictures. Base 0, design 3 and
        // nameMode 2 give pictures 6 and 7; with nameMode 1 it is picture 3 alone.
        number = s.panelBase + messwa * (s.nameMode > 1 ? 2 : 1);
    }
    // Nothing counts as loaded until every picture is in.
    s.loadedMesswa = kNoPanelsLoaded;
    if (LoadPartsImage(hwnd, number, &s.livePanel) == 0) return 0;
    const Image& live = s.livePanel;
    if (CreateImage(&s.pristinePanel, live.width, live.height, live.bytesPerPixel) == 0) return 0;
    // Copied while the live panel is still untouched, as buttons and highlights are later painted
    // straight into it.
    Blit(s.pristinePanel, Point{0, 0}, live, Rect{0, 0, live.width, live.height}, BlendMode::Copy);
    if (s.nameMode > 1 && LoadPartsImage(hwnd, number + 1, &s.namePlatePanel) == 0) return 0;
    if (s.followsMesswa != 0) s.loadedMesswa = messwa + 1;
    return 1;
}

// Gives a window a style and a text layer to match. The window's style and variant change only
// after everything has loaded, so on failure it keeps its old ones.
s32 LoadTextWindowPanels(platform::Hwnd hwnd, s32 style, s32 window) {
    if (!ValidWindow(window)) return 0;
    if (LoadStylePanels(hwnd, style) == 0) return 0;
    const Image& live = TextStyleTable[style].livePanel;
    TextWindow& w = TextWindowTable[window];
    // A layer that already fits is kept along with its text; a new one is cleared because it has
    // to start out transparent.
    if (!(HasPixels(w.textLayer) && w.textLayer.width == live.width && w.textLayer.height == live.height &&
          w.textLayer.bytesPerPixel == 4)) {
        if (CreateImage(&w.textLayer, live.width, live.height, 4) == 0) return 0;
        ClearImage(w.textLayer);
    }
    w.style = style;
    w.panelVariant = 0;
    return 1;
}

// Makes styles that follow the messwa setting load again on next use. A fixed style that has its
// picture is not affected.
void ForgetTextPanelPictures() {
    for (TextStyle& s : TextStyleTable) s.loadedMesswa = kNoPanelsLoaded;
}

void OpenWindowForPage(platform::Hwnd hwnd, s32 kind, s32 named_speaker_line) {
    const s32 id = CurrentTextWindow;
    if (!ValidWindow(id)) return;
    // Only when hidden: a window already on screen keeps its place in the stack.
    if (IsTextWindowShown(id) == 0) ShowTextWindowOnTop(id);
    LoadTextWindowPanels(hwnd, TextWindowTable[id].style, id);
    if (kind == 0 && id != kBacklogWindow) {
        // Without a voice the replay button is greyed; with one it is left as it stands.
        const s32 voice = CurrentVoiceId < 0 ? 0 : -1;
        if (BacklogOpen == 0) {
            UpdateSystemButtons(hwnd, ClickWaitResultWanted != 0 ? -1 : 1, 1, 1, 0, voice);
        } else {
            // While the backlog is open its button stays available and skip and auto are off.
            UpdateSystemButtons(hwnd, 1, 0, 0, 1, voice);
        }
    }
    TextWindow& w = TextWindowTable[id];
    const s32 flag = named_speaker_line != 0 ? 1 : 0;
    // Changing the variant changes the image GetWindowImage returns, so the buttons have to be
    // drawn into the newly chosen panel before it is presented.
    if (WindowStyle(id).nameMode > 1 && w.panelVariant != flag) {
        w.panelVariant = flag;
        const s32 hover = HitTestSystemButtons(hwnd);
        DrawPanelHover(hwnd, hover);
        SystemButtonHover = hover;
    }
    ClearCurrentWindowText(1);
}

void PresentCurrentWindow() {
    if (CurrentTextWindow == kBacklogWindow || !ValidWindow(CurrentTextWindow)) return;
    PresentTextRect(GetWindowScreenRect(CurrentTextWindow));
}

// Clears the text layer and not the panel, so the box itself and its buttons stay.
void ClearCurrentWindowText(s32 present) {
    if (!ValidWindow(CurrentTextWindow)) return;
    const Image& layer = TextWindowTable[CurrentTextWindow].textLayer;
    if (HasPixels(layer)) ClearImage(layer);
    if (present != 0) PresentCurrentWindow();
}

// The window disappears from the screen and messages are pumped once before its text is wiped.
void CloseCurrentTextWindow(platform::Hwnd hwnd, s32 clear) {
    HideTextWindow(CurrentTextWindow, 1);
    PumpOnceAndCheckQuit(hwnd);
    if (clear != 0) ClearCurrentWindowText(1);
}

// Starts with the edges crossed at the extremes, so the first rectangle joined in replaces all
// four. The minimum is written as a subtraction because 2147483648 does not fit in an int.
void MakeEmptyRect(Rect* rect) { *rect = Rect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}; }

void UnionIntoRect(Rect* rect, s32 left, s32 top, s32 right, s32 bottom) {
    // Empty input is ignored; otherwise it would stretch the result towards a place where nothing
    // was drawn.
    if (left >= right || top >= bottom) return;
    if (left < rect->left) rect->left = left;
    if (top < rect->top) rect->top = top;
    if (right > rect->right) rect->right = right;
    if (bottom > rect->bottom) rect->bottom = bottom;
}

bool IsEmptyRect(const Rect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

void PresentTextRect(const Rect& rect) {
    // A clipped window may have crossed edges, which would give a negative width or height here.
    if (IsEmptyRect(rect)) return;
    PresentRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 1);
}

// A negative id leaves its slot as it is, and an entry already loaded is not read again. If the
// first slot fails, the second is not tried.
s32 LoadHelpPages(platform::Hwnd hwnd, s32 first, s32 second) {
    const s32 ids[2] = {first, second};
    for (s32 slot = 0; slot < 2; ++slot) {
        if (ids[slot] < 0 || ids[slot] == HelpPageIds[slot]) continue;
        // The slot holds nothing it could be mistaken for until the load is done.
        HelpPageIds[slot] = -1;
        if (LoadHelpImageGuarded(hwnd, ids[slot], &HelpPageImages[slot]) == 0) return 0;
        HelpPageIds[slot] = ids[slot];
    }
    return 1;
}

// Turns a null target into the same 0 as a failed load, and any success into 1.
s32 LoadHelpImageGuarded(platform::Hwnd hwnd, s32 entry, Image* image) {
    return image != nullptr && LoadHelpImage(hwnd, entry, image) != 0 ? 1 : 0;
}

s32 LoadHelpTextGuarded(platform::Hwnd hwnd, s32 entry, char* buffer) {
    return buffer != nullptr && LoadHelpText(hwnd, entry, buffer) != 0 ? 1 : 0;
}

void ReleaseTextWindowImages() {
    for (TextStyle& s : TextStyleTable) {
        ReleaseImage(&s.livePanel);
        ReleaseImage(&s.namePlatePanel);
        ReleaseImage(&s.pristinePanel);
    }
    for (TextWindow& w : TextWindowTable) ReleaseImage(&w.textLayer);
}

void ResetTextWindows() {
    // The images go first; writing the starting styles and windows over them would lose the
    // records needed to release them.
    ReleaseTextWindowImages();
    for (s32 i = 0; i < kTextStyleCount; ++i) TextStyleTable[i] = InitialStyle(i);
    for (s32 i = 0; i < kTextWindowCount; ++i) TextWindowTable[i] = InitialWindow(i);
    for (s32& w : VisibleWindowList) w = -1;
    for (s32& w : SavedVisibleWindowList) w = -1;
    CurrentTextWindow = 0;
    FaceHiddenByBacklog = 0;
    for (s32 i = 0; i < 2; ++i) {
        ReleaseImage(&HelpPageImages[i]);
        HelpPageIds[i] = -1;
    }
}

}  // namespace velmora
