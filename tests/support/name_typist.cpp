#include "support/name_typist.h"

#include "base/sjis.h"
#include "platform/clock.h"
#include "text/name_entry.h"

namespace velmora::testing {

namespace {

// The screen fades in and waits for the keys to be released first.
constexpr u32 kSettleMs = 1500;
constexpr u32 kStepMs = 100;

Point CellCentre(s32 column, s32 row) { return Point{113 + 25 * column + 12, 211 + 25 * row + 12}; }
Point ButtonCentre(s32 i) { return Point{kNameButtonX + kNameButtonWidth / 2, NameButtonTops[i] + 12}; }

}  // namespace

std::string TypedName() { return Utf8ToSjis("なぎさ"); }

bool NameTypist::Act(platform::HeadlessBackend& b) {
    if (NameEntryScreenCopy.bits == nullptr) return false;
    const u32 now = b.Now();
    if (due_ != 0 && platform::ClockDiff(now, due_) < 0) return true;
    // Erase first, so that clicks given twice still type the name once.
    const Point clicks[] = {ButtonCentre(kNameButtonErase), CellCentre(0, 1), CellCentre(1, 3), CellCentre(12, 0),
                            ButtonCentre(kNameButtonConfirm)};
    u32 at = now + kSettleMs;
    for (const Point& p : clicks) {
        b.ScheduleMove(at, p.x, p.y);
        b.ScheduleButton(at + 10, platform::VK_LBUTTON, true, p.x, p.y);
        b.ScheduleButton(at + 20, platform::VK_LBUTTON, false, p.x, p.y);
        at += kStepMs;
    }
    typed_at_ = at - kStepMs - 50;
    due_ = at + 1000;
    return true;
}

}  // namespace velmora::testing
