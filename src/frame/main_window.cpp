/*
 * Turns the messages of the main window into state that is polled elsewhere: click and cancel
 * requests, key latches, button phases and the pointer zone. MainWndProc dispatches each message
 * either to a handler here, to one in another module, or to DefWindowProc. HitTest keeps the
 * pointer zone current, and the key and button handlers consult it before they act. Hiding the
 * text windows and running menu commands can wait for input inside a handler, so MainWndProc may
 * be entered again while an earlier call is still on the stack, and flags must be right before
 * such a wait begins.
 */
#include "frame/main_window.h"

#include "frame/menus.h"
#include <algorithm>
#include "frame/engine_state.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/presenter.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "graphics/panning.h"
#include "graphics/sprite_motions.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// Raised by a left release or by a press in the movie's video window. The next left press and
// ClearInputLatches withdraw it.
s32 ClickRequest = 0;
// Escape and Numpad 0 hold this at 1 until their key-up. The right button sets it on press or on
// release, depending on Settings.mouse.
s32 CancelRequest = 0;
s32 CtrlSkipFlag = 0;
KeyLatchSet KeyLatches;
s32 TextWindowHidden = 0;
WindowPositionState WindowPosition;
Point WindowedPosition;
// -1 outside the window, 5 over a popup, 2 over the choice box, 3 over a text window, 0 elsewhere.
s32 PointerZone = 0;
s32 MenuLoopActive = 0;
// Swallows a single left release. The next left press clears it as well, so it cannot eat a later
// click.
s32 IgnoreNextLeftRelease = 0;
s32 LeftButtonPhase = 0;
s32 RightButtonPhase = 0;
// 1 for a left release, 2 for a right one, written by the mouse handlers only while
// ClickWaitResultWanted is set.
s32 ClickWaitResult = 0;
s32 ClickWaitResultWanted = 0;

namespace {

using namespace platform;

constexpr s32 kMainBuf = 0;
constexpr s32 kVirtualBuf = 23;
constexpr s32 kScrollBuf = 25;
constexpr s32 kBacklogRows = 15;
constexpr u32 kKeyV = 'V';
constexpr u32 kKeyF4 = VK_F1 + 3;

// The pointer position seen at the last hit test.
Point g_last_hit_point{-1, -1};

// Right and bottom are excluded, as in Windows rectangles: with left 0 and right 800, x 799 is
// inside and 800 is not.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rectangles that merely touch do not intersect: a window whose left edge is 1920 is off a desktop
// that ends at 1920.
bool Intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The halves are signed, because a monitor left of or above the primary one has negative
// coordinates: a low word of 0xFFF6 means -10, not 65526.
Point PointOfLParam(sptr lparam) {
    uptr v = static_cast<uptr>(lparam);
    return Point{static_cast<s16>(LoWord(v)), static_cast<s16>(HiWord(v))};
}

// Where a window of this size goes when its saved place is off the screen.
Point CentredOnDesktop(s32 width, s32 height) {
    // A window larger than the desktop is aligned to its top left corner, so the caption stays
    // reachable: width 1000 on a desktop from 0 to 800 gives x = -100, which becomes 0.
    Rect d = DesktopRect();
    s32 x = d.left + (d.right - d.left - width) / 2;
    s32 y = d.top + (d.bottom - d.top - height) / 2;
    return Point{x > d.left ? x : d.left, y > d.top ? y : d.top};
}

// A position saved on a monitor that is gone would open the window where
// nobody can reach it.
void KeepSavedPositionOnScreen(Hwnd hwnd) {
    Rect frame;
    if (!GetWindowRect(hwnd, &frame)) return;
    s32 width = frame.right - frame.left;
    s32 height = frame.bottom - frame.top;
    Rect desktop = DesktopRect();
    // WindowedPosition holds only a corner, so the current window size completes the rectangle. It
    // is checked apart from the real frame, since the two places can differ, and any overlap with
    // the desktop is enough to keep a place.
    Rect windowed{WindowedPosition.x, WindowedPosition.y, WindowedPosition.x + width, WindowedPosition.y + height};
    if (!Intersects(windowed, desktop)) WindowedPosition = CentredOnDesktop(width, height);
    if (Intersects(frame, desktop)) return;
    Point p = CentredOnDesktop(width, height);
    SetWindowPos(hwnd, ZOrder::Keep, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keeps a screen point inside the window rectangle; in full screen off the
// top line, where the menu bar would open.
void ClampToWindow(Hwnd hwnd, Point* p) {
    Rect r;
    if (!GetWindowRect(hwnd, &r)) return;
    s32 top = ScreenMode != 0 ? r.top + 1 : r.top;
    if (p->x < r.left) p->x = r.left;
    if (p->x >= r.right) p->x = r.right - 1;
    if (p->y < top) p->y = top;
    if (p->y >= r.bottom) p->y = r.bottom - 1;
}

void Paint(Hwnd hwnd) {
    // The video window covers the client area: nothing to draw.
    if (IsMoviePlaying() != 0) {
        // The empty paint still validates the update region. Without it Windows would send
        // WM_PAINT again and again.
        BeginPaint(hwnd);
        EndPaint(hwnd);
        return;
    }
    if (RenderVirtualFullScreen()) {
        // There is no BeginPaint on this path, so the region has to be validated by hand to stop
        // further WM_PAINT messages.
        ValidateRect(hwnd, nullptr);
        return;
    }
    Rect update;
    if (ScreenEffectMode == 2 && GetUpdateRect(hwnd, &update)) {
        // Only the part about to be painted is taken from the panned picture.
        const ScrollPaintRectState& r = ScrollPaintRect;
        const s32 left = std::max(r.x, update.left), top = std::max(r.y, update.top);
        // The sums are made in 64 bits so that they cannot overflow. With x 100, width 500 and an
        // update from 300 to 800, the copy runs from 300 to 600 and reads from source_x + 200.
        const s64 right = std::min<s64>(s64{r.x} + r.width, update.right);
        const s64 bottom = std::min<s64>(s64{r.y} + r.height, update.bottom);
        if (left < right && top < bottom)
            CopySurface(kVirtualBuf, kScrollBuf, left, top, static_cast<s32>(right - left),
                        static_cast<s32>(bottom - top), r.source_x + (left - r.x), r.source_y + (top - r.y));
    }
    // Surface 23 is the usual picture, and the panned part was copied into it just above. While
    // the text windows are hidden, surface 0 is painted instead.
    PaintFromSurface(hwnd, TextWindowHidden != 0 ? kMainBuf : kVirtualBuf, 0, 0, 800, 600, 0, 0);
}

// Windows asks for the hit test before it delivers a mouse message, so PointerZone is up to date
// when a button handler reads it. The order of the tests is the priority: a popup over the choice
// box gives 5, not 2.
sptr HitTest(Hwnd hwnd, uptr wparam, sptr lparam) {
    Point p = PointOfLParam(lparam);
    Rect frame;
    if (!GetWindowRect(hwnd, &frame) || !Inside(frame, p)) {
        PointerZone = -1;
    } else if (HitTestPopup(hwnd, p) != 0) {
        PointerZone = 5;
    } else if (HitTestChoiceBox(hwnd, p) != 0) {
        PointerZone = 2;
    } else if (HitTestTextWindows(hwnd, lparam) != 0) {
        PointerZone = 3;
    } else {
        PointerZone = 0;
    }
    // The caption, the frame and the menu bar are out of use while the scene
    // moves; the menu bar also while a message box is open.
    if (IsTransitionRunning() != 0 || SpriteMotionRunning != 0 || MessageBoxOpen != 0) {
        sptr r = DefWindowProc(hwnd, WM_NCHITTEST, wparam, lparam);
        if (r == HTMENU) return HTBORDER;
        // An open message box wins over a running transition: the caption still answers as itself,
        // so the window can be moved, and only the menu bar is blocked. Without a box everything
        // outside the client area becomes a dead border.
        if (MessageBoxOpen == 0 && r != HTCLIENT) return HTBORDER;
        return r;
    }
    // Hit tests also arrive while the pointer is at rest, so the hint is looked at again only when
    // the point has changed.
    if (!(p == g_last_hit_point)) {
        g_last_hit_point = p;
        HideHintIfItemChanged(hwnd);
    }
    return DefWindowProc(hwnd, WM_NCHITTEST, wparam, lparam);
}

sptr OnKeyDown(Hwnd hwnd, uptr wparam, sptr lparam) {
    // Keys are dropped here without default handling. During the hidden state this also keeps Home
    // from starting a second wait inside the first.
    if (TextWindowHidden != 0 || MessageBoxOpen != 0) return 0;
    if (DemoMode != 0 && DemoAbortable != 0) {
        DemoAborted = 1;
        return DefWindowProc(hwnd, WM_KEYDOWN, wparam, lparam);
    }
    if (GetFocus() == kNoWindow) return DefWindowProc(hwnd, WM_KEYDOWN, wparam, lparam);
    switch (static_cast<u32>(wparam)) {
        case VK_RETURN:
            KeyLatches.enter = 1;
            if (CurrentTextWindow == kBacklogWindow) ReplayVoiceKey(hwnd);
            break;
        case kKeyV: ReplayVoiceKey(hwnd); break;
        case VK_CONTROL:
            if (ChoiceBoxClosed != 0) {
                // The message may have waited in the queue, so the key is asked for its state now;
                // a negative value means it is down. If Ctrl is already up, the skip ends here
                // instead of starting late.
                if (GetAsyncKeyState(VK_CONTROL) >= 0) {
                    if (CtrlSkipFlag != 0) {
                        CtrlSkipFlag = 0;
                        UpdateSystemButtons(hwnd, -1, 1, -1, -1, -1);
                    }
                } else {
                    CtrlSkipFlag = 1;
                }
            }
            break;
        case VK_ESCAPE:
            KeyLatches.esc = 1;
            CancelRequest = 1;
            break;
        case VK_NUMPAD0:
            // Numpad 0 acts as Escape by setting the same latch and request, and has a latch of
            // its own that ClearInputLatches preserves.
            KeyLatches.esc = 1;
            KeyLatches.numpad0 = 1;
            CancelRequest = 1;
            break;
        case VK_SPACE: KeyLatches.space = 1; break;
        case VK_PRIOR:
            if (BacklogOpen != 0) BacklogPageUp(hwnd);
            else BacklogStepUp(hwnd);
            break;
        case VK_NEXT: BacklogPageDown(hwnd); break;
        case VK_END:
            KeyLatches.end = 1;
            MinimiseGame(hwnd);
            break;
        case VK_HOME:
            KeyLatches.home = 1;
            // This waits inside the call. The Home key-up is handled by OnKeyUp in the meantime,
            // and the default handling below runs only after the text is back.
            HideTextWindowUntilInput(hwnd);
            break;
        default: break;
    }
    return DefWindowProc(hwnd, WM_KEYDOWN, wparam, lparam);
}

// Key-ups clear their latches also while the text windows are hidden.
sptr OnKeyUp(Hwnd hwnd, uptr wparam, sptr lparam) {
    if (GetFocus() == kNoWindow) return DefWindowProc(hwnd, WM_KEYUP, wparam, lparam);
    u32 vk = static_cast<u32>(wparam);
    bool leaves_skip = vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE || vk == VK_NUMPAD0 || vk == VK_CONTROL;
    // Over the choice box, zone 2, releasing one of these keys leaves the skip alone.
    if (leaves_skip && PointerZone != 2) CancelSkip();
    switch (vk) {
        case VK_RETURN: KeyLatches.enter = 0; break;
        case VK_ESCAPE:
            CancelRequest = 0;
            KeyLatches.esc = 0;
            break;
        case VK_SPACE: KeyLatches.space = 0; break;
        case VK_NUMPAD0:
            KeyLatches.esc = 0;
            KeyLatches.numpad0 = 0;
            CancelRequest = 0;
            break;
        case VK_CONTROL:
            if (DemoMode == 0) {
                EnableSystemMenuItem(hwnd, SC_CLOSE, true);
                EnableSystemMenuItem(hwnd, SC_MINIMIZE, true);
            }
            CtrlSkipFlag = 0;
            if (TextWindowHidden == 0 && ChoiceBoxClosed != 0) UpdateSystemButtons(hwnd, -1, 1, 1, -1, -1);
            break;
        case VK_END: KeyLatches.end = 0; break;
        case VK_HOME: KeyLatches.home = 0; break;
        case VK_PRIOR: KeyLatches.page_up = 0; break;
        case VK_NEXT: KeyLatches.page_down = 0; break;
        default: break;
    }
    return DefWindowProc(hwnd, WM_KEYUP, wparam, lparam);
}

// No system key reaches the default handling; the menus still open by
// keyboard through the translated WM_SYSCHAR.
void OnSysKeyDown(Hwnd hwnd, uptr wparam, sptr lparam) {
    // Bit 29 is set while Alt is held. A system key without Alt arrives when no window has the
    // keyboard focus.
    bool alt = (static_cast<u32>(lparam) & (1u << 29)) != 0;
    // WM_ACTIVATE gets no default handling, so the first key after activation
    // gives the window its focus.
    if (!alt && GetActiveWindow() == MainWindow && GetFocus() == kNoWindow) {
        SetFocus(hwnd);
        return;
    }
    if (IsIconic(MainWindow) || DemoMode != 0) {
        ClearInputLatches();
        return;
    }
    switch (static_cast<u32>(wparam)) {
        case VK_RETURN:
            if (ScreenMode != 0) LeaveFullScreen(hwnd);
            else EnterFullScreen(hwnd, Settings.fsmodedef, 0);
            break;
        case kKeyF4:
            // As the close entry of the system menu: not while it is greyed,
            // nor while a message box waits for its answer.
            if (IsSystemMenuItemEnabled(hwnd, SC_CLOSE) && MessageBoxOpen == 0) PostMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case 'C':
        case 'E':
        case 'H':
        case 'L':
        case 'S':
            // In full screen the menu is attached to MenuBarWindow and shown here, before the
            // WM_SYSCHAR of the same key press looks for it. In a window there is nothing to
            // prepare.
            if (ScreenMode != 0 && PopupState != 2) {
                MenuBarShown = 1;
                SetMenu(MenuBarWindow, MainMenu);
                ShowWindow(MenuBarWindow, SW_SHOW);
                RedrawMenuBar();
            } else {
                ClearInputLatches();
            }
            break;
        default: ClearInputLatches(); break;
    }
}

sptr OnCommand(Hwnd hwnd, uptr wparam, sptr lparam) {
    s32 finish_message = 0;
    // Menu commands carry 0 in lparam, while a notification from a control carries its window
    // handle.
    if (LoWord(static_cast<uptr>(lparam)) == 0) {
        // With these mouse settings, old requests go before the command runs, because the general
        // clear below comes too late for waits inside the command.
        if (Settings.mouse == 2 || Settings.mouse == 5) {
            CancelRequest = 0;
            ClickRequest = 0;
        }
        HideHint(hwnd, 0);
        OnMenuCommand(hwnd, wparam);
        // Settings chosen while a message appears finishes it with a click,
        // which the clear below must not take back.
        if (wparam == kMenuSettings) finish_message = ClickRequest;
    }
    // The command may have run waits of its own: start from clean latches.
    ClearInputLatches();
    ClickRequest = finish_message;
    return 1;
}

sptr OnSystemCommandOrMenuSelect(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    // Windows uses the low four bits of wparam itself, so they are masked off: 0xF103 still counts
    // as SC_KEYMENU, 0xF100.
    if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_KEYMENU && PopupState == 2) return 0;
    const KeyLatchSet& k = KeyLatches;
    // While a latched key is held, the menu message is swallowed, so a key in use for the game
    // does not also work the menu.
    if (CtrlSkipFlag != 0 || k.enter != 0 || k.space != 0 || k.esc != 0 || k.page_up != 0 || k.page_down != 0 ||
        k.end != 0 || k.home != 0)
        return 0;
    CancelRequest = 0;
    ClickRequest = 0;
    KeyLatches.home = 0;
    KeyLatches.end = 0;
    KeyLatches.page_down = 0;
    KeyLatches.page_up = 0;
    KeyLatches.esc = 0;
    CtrlSkipFlag = 0;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// With the "mouse" setting 1 the right button acts on release; with every
// other setting while it is held, and the release withdraws it.
void OnRightRelease() {
    CancelRequest = Settings.mouse == 1 ? 1 : 0;
    CancelSkip();
    CancelAuto();
    if (DemoMode != 0 && DemoAbortable != 0) DemoAborted = 1;
    if (ClickWaitResultWanted != 0) ClickWaitResult = 2;
}

sptr OnMouseButton(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            IgnoreNextLeftRelease = 0;
            HideHint(hwnd, 0);
            if (PopupState != 0) return 1;
            // A click counts on release, so a press only withdraws an older request.
            ClickRequest = 0;
            if (PointerZone != 2) UpdateHover(hwnd);
            return 1;
        case WM_LBUTTONUP:
            if (IgnoreNextLeftRelease != 0) {
                IgnoreNextLeftRelease = 0;
                return DefWindowProc(hwnd, message, wparam, lparam);
            }
            // The phase is recorded before the popup test, so a release is noted even when a popup
            // keeps it from becoming a click.
            LeftButtonPhase = 3;
            if (PopupState != 0) return 1;
            ClickRequest = 1;
            if (ClickWaitResultWanted != 0) ClickWaitResult = 1;
            // A click that a system button took must not also advance the text, so the request is
            // withdrawn. ClickWaitResult keeps its 1.
            if (MinimiseState == 0 && MenuWaitState < 2 && PointerZone != 2 && OnSystemButtonClick(hwnd) != 0) {
                ClickRequest = 0;
            }
            if (DemoMode != 0 && DemoAbortable != 0) DemoAborted = 1;
            return 1;
        case WM_RBUTTONDOWN:
            HideHint(hwnd, 0);
            CancelRequest = Settings.mouse == 1 ? 0 : 1;
            CancelSkip();
            CancelAuto();
            // Leaving the window with the button held withdraws the request.
            TrackMouseLeave(hwnd);
            return 1;
        case WM_RBUTTONUP:
            RightButtonPhase = 3;
            OnRightRelease();
            return 1;
        // A release outside the client area acts like one inside, except that RightButtonPhase
        // stays as it is.
        default:  // WM_NCRBUTTONUP
            OnRightRelease();
            return 1;
    }
}


}  // namespace

void MoveModalPopup() {
    if (PopupState != 3 || !IsWindow(ModalWindow)) return;
    // Scaling comes first, because ClientToScreen adds the window's place on the desktop, which
    // must not be scaled.
    Point p = ScalePointToScreen(Point{PopupSurface.x, PopupSurface.y});
    if (!ClientToScreen(MainWindow, &p)) return;
    // An owned window stays above its owner, so only the place changes.
    SetWindowPos(ModalWindow, ZOrder::Keep, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Drops pending input so that it does not act on whatever comes next. The Numpad 0 latch is
// carried over; its key-up, a loss of focus or a full reset clears it.
void ClearInputLatches() {
    CancelRequest = 0;
    ClickRequest = 0;
    s32 numpad0 = KeyLatches.numpad0;
    KeyLatches = KeyLatchSet{};
    KeyLatches.numpad0 = numpad0;
    CtrlSkipFlag = 0;
}

sptr MainWndProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    // Runs before the dispatch, so it sees each message whichever branch handles it.
    LatchWheel(message, wparam);
    switch (message) {
        case WM_CREATE:
            // The window already has its size and place during WM_CREATE but is not yet shown, so
            // a move here is not visible.
            KeepSavedPositionOnScreen(hwnd);
            return 0;
        case WM_DESTROY:
            if (IsMoviePlaying() != 0) StopMovie();
            PostQuitMessage(0);
            return 1;
        case WM_MOVE: {
            Rect r;
            // WM_MOVE reports the client area's corner, so the window's own corner is read
            // instead. It fills both pairs.
            if (GetWindowRect(hwnd, &r)) WindowPosition = WindowPositionState{r.left, r.top, r.left, r.top};
            MoveModalPopup();
            return 1;
        }
        case WM_SIZE: return OnWindowSize(hwnd, wparam, lparam);
        case WM_ACTIVATE: OnActivate(hwnd, wparam, lparam); return 0;
        case WM_ACTIVATEAPP: OnActivateApp(hwnd, wparam, lparam); return 0;
        // Key-ups go to the window that has the focus. A key released after the focus is lost
        // would otherwise leave its latch set.
        case WM_KILLFOCUS:
            // Every key latch, the Numpad 0 one too; the click and cancel
            // requests stay.
            KeyLatches = KeyLatchSet{};
            CtrlSkipFlag = 0;
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_PAINT: Paint(hwnd); return 0;
        // Default handling would destroy the window at once, so it is not called.
        case WM_CLOSE:
            // The pump asks whether to quit; a menu request still pending must
            // not turn the question into another. A stop already decided (a
            // confirmed quit, a fatal error) stands.
            if (EngineState != 3) {
                EngineState = 2;
                ReturnTarget = 0;
            }
            return 0;
        // Returning 1 lets the minimised window be restored; 0 would refuse it.
        case WM_QUERYOPEN: OnQueryOpen(hwnd); return 1;
        // Claims the background as erased, so Windows does not fill it before each paint, which
        // would flicker.
        case WM_ERASEBKGND: return 1;
        // Returning 1 stops the default handling from putting the class cursor back.
        case WM_SETCURSOR: UpdateCursor(hwnd, kNoCursor); return 1;
        case WM_WINDOWPOSCHANGING:
            if (IsIconic(hwnd)) KeepRestoredWindowOnScreen(hwnd, lparam);
            return 0;
        case WM_NCHITTEST: return HitTest(hwnd, wparam, lparam);
        case WM_NCLBUTTONDBLCLK:
            ClickRequest = 0;
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_KEYDOWN: return OnKeyDown(hwnd, wparam, lparam);
        case WM_KEYUP: return OnKeyUp(hwnd, wparam, lparam);
        case WM_SYSKEYDOWN: OnSysKeyDown(hwnd, wparam, lparam); return 0;
        // By default, releasing Alt alone would activate the menu, so the message ends here.
        case WM_SYSKEYUP: ClearInputLatches(); return 0;
        case WM_COMMAND: return OnCommand(hwnd, wparam, lparam);
        case WM_SYSCOMMAND:
        case WM_MENUSELECT: return OnSystemCommandOrMenuSelect(hwnd, message, wparam, lparam);
        case WM_MENUCHAR: {
            // An unmatched mnemonic closes the menu without a beep.
            sptr r = DefWindowProc(hwnd, message, wparam, lparam);
            // A high word of 0 is MNC_IGNORE, the answer for no match, and becomes 0x10000. Any
            // other answer passes unchanged.
            return HiWord(static_cast<uptr>(r)) == 0 ? (MNC_CLOSE << 16) : r;
        }
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            UpdateFullScreenMenuBar(hwnd);
            UpdateCursor(hwnd, kNoCursor);
            if (PopupState == 0) UpdateHover(hwnd);
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP: return OnMouseButton(hwnd, message, wparam, lparam);
        case WM_PARENTNOTIFY:
            // A press in the movie's video window counts as a click.
            if (LoWord(wparam) == WM_LBUTTONDOWN) {
                // Parent notifications report presses but no releases, so the request is raised on
                // the press here.
                ClickRequest = 1;
                return 0;
            }
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_ENTERMENULOOP: MenuLoopActive = 1; return 0;
        case WM_EXITMENULOOP: MenuLoopActive = 0; return 0;
        case WM_MOUSELEAVE:
            CancelRequest = 0;
            CancelSkip();
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_WTSSESSION_CHANGE:
            OnSessionChange(hwnd, wparam);
            return DefWindowProc(hwnd, message, wparam, lparam);
        case MovieEventMessage:
            HandleMovieEvents();
            return DefWindowProc(hwnd, message, wparam, lparam);
        case RestoreFullScreenMessage:
        case MinimiseFullScreenMessage: return OnFullScreenModeMessage(hwnd, message, wparam, lparam);
        case BacklogScrollMessage: RunBacklogScrollBar(hwnd); return 0;
        default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Shows the picture without text windows or choice box until the player gives input, then restores
// everything. The caller is blocked meanwhile, while messages still reach MainWndProc.
void HideTextWindowUntilInput(Hwnd hwnd) {
    if (MenuWaitState == 2) return;
    // With the choice box closed and no text window shown there is nothing to hide.
    if (ChoiceBoxClosed != 0 && IsTextWindowShown(-1) == 0) return;
    TextWindowHidden = 1;
    CancelSkip();
    CancelAuto();
    HideHint(hwnd, 0);
    // The composition leaves a closed choice box out.
    bool choice_hidden = ChoiceBoxClosed == 0 && BacklogOpen == 0;
    // The value 2 still reads as closed in tests against 0. choice_hidden remembers the change, so
    // a box that was closed before is not opened afterwards.
    if (choice_hidden) ChoiceBoxClosed = 2;
    EnableSystemMenuItem(MainWindow, SC_CLOSE, false);
    EnableGameMenus(0);
    MinimiseState = 1;
    CancelRequest = 0;
    ClickRequest = 0;
    if (ScreenMode != 0) ForceCursorVisible(0);
    UploadFrameToTextures(MainWindow, SurfaceImage(kMainBuf), nullptr);
    InvalidateRect(MainWindow, nullptr);

    // The key or button that started the hiding must be up first, or it could end the wait at
    // once. The second wait keeps the input that ended it from acting on the returning text.
    WaitKeysReleased(hwnd, 1, 1, 1);
    WaitForAdvance(hwnd, 1);
    WaitKeysReleased(hwnd, 1, 1, 1);

    MinimiseState = 0;
    EnableSystemMenuItem(MainWindow, SC_CLOSE, true);
    EnableGameMenus(-1);
    if (ScreenMode != 0) ForceCursorVisible(1);
    if (choice_hidden) ChoiceBoxClosed = 0;
    // Cleared before the redraw below, because Paint chooses its surface by this flag.
    TextWindowHidden = 0;
    ForgetHoveredPanel();
    PresentRect(0, 0, 800, 600, 0);
    UpdateHover(hwnd);
    UpdateWindow(MainWindow);
    // Auto mode counts its delay afresh from now, so the time spent hidden does not use it up.
    AutoModeDeadline = TickCounter + GetAutoModeDelay(Settings.autolong);
}

s32 ReplayVoiceKey(Hwnd hwnd) {
    if (CurrentTextWindow == kBacklogWindow) {
        // The hover holds a row group only while the pointer is over one.
        s32 row = SystemButtonHover - kFirstBacklogRowItem;
        if (row >= 0 && row < kBacklogRows) {
            // The search covers the hovered row and those after it: row 4 leaves 11 of the 15
            // rows. A negative voice means none was found, and nothing plays.
            s32 rows = kBacklogRows - row;
            s32 voice = FindBacklogLineVoice(row, rows);
            FindBacklogLineVoiceEntry(row, rows);
            if (voice >= 0) PlaySoundById(hwnd, voice, -1, 0, 1);
        }
    } else if (CurrentVoiceId != -1) {
        PlaySoundById(hwnd, CurrentVoiceId, -1, 0, 1);
    }
    return 1;
}

// Takes a point in unscaled picture coordinates. Returns false when the window is minimised or a
// conversion or the move fails; a point outside the window is pulled to its edge.
bool SetCursorInWindow(Hwnd hwnd, s32 x, s32 y) {
    if (IsIconic(hwnd)) return false;
    Point p = ScalePointToScreen(Point{x, y});
    if (!ClientToScreen(hwnd, &p)) return false;
    ClampToWindow(hwnd, &p);
    return SetCursorPos(p.x, p.y);
}

bool CentreCursorInWindow(Hwnd hwnd) {
    Rect client;
    if (hwnd == kNoWindow || !GetClientRect(hwnd, &client)) return false;
    // The client rectangle is already in real pixels, so no scaling is applied: 800 by 600 gives
    // 400, 300.
    Point p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    if (!ClientToScreen(hwnd, &p)) return false;
    ClampToWindow(hwnd, &p);
    return SetCursorPos(p.x, p.y);
}

// Repeats the initial values of the definitions above. A new global needs its line here too, or
// its value would carry over the reset.
void ResetMainWindowState() {
    ClickRequest = 0;
    CancelRequest = 0;
    CtrlSkipFlag = 0;
    KeyLatches = KeyLatchSet{};
    TextWindowHidden = 0;
    WindowPosition = WindowPositionState{};
    WindowedPosition = Point{};
    PointerZone = 0;
    MenuLoopActive = 0;
    IgnoreNextLeftRelease = 0;
    LeftButtonPhase = 0;
    RightButtonPhase = 0;
    ClickWaitResult = 0;
    ClickWaitResultWanted = 0;
    g_last_hit_point = Point{-1, -1};
}

}  // namespace velmora
