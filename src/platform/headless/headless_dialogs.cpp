// Scripted typing and dialog clicks of the test backend.
#include "platform/dialogs.h"
#include "platform/headless/headless.h"
#include "platform/windows.h"

namespace velmora::platform {

void HeadlessBackend::ScheduleText(u32 at, const std::string& utf8) {
    RawEvent e;
    e.kind = RawEvent::Kind::Text;
    e.text = utf8;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleComposition(u32 at, const std::string& utf8) {
    RawEvent e;
    e.kind = RawEvent::Kind::Composition;
    e.text = utf8;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleDialogClick(u32 at, u32 control_id) {
    RawEvent e;
    e.kind = RawEvent::Kind::MouseMove;
    Schedule(at, e, control_id);
    e.kind = RawEvent::Kind::ButtonDown;
    e.vk = VK_LBUTTON;
    Schedule(at, e, control_id);
    e.kind = RawEvent::Kind::ButtonUp;
    Schedule(at, e, control_id);
}

// Raw events carry client coordinates of the window they name (the main
// window when they name none): the control's middle, seen from there.
void HeadlessBackend::AimAtDialogItem(u32 control_id, RawEvent* event) {
    const Rect r = DialogItemRect(ActiveDialog(), control_id);
    Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const Hwnd hwnd = event->hwnd != kNoWindow ? event->hwnd : MainTopLevelWindow();
    if (hwnd != kNoWindow) ScreenToClient(hwnd, &p);
    event->x = p.x;
    event->y = p.y;
}

}  // namespace velmora::platform
