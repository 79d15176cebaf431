// Handlers of the text, choice, button and wait commands.
#include "script/commands.h"
#include "script/message_queue.h"
#include "script/stand_ins.h"
#include "script/waits.h"

namespace velmora {

s32 CmdQueueLine(platform::Hwnd, const CommandArgs& args) {
    QueueMessageLine(kLinePlain, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

s32 CmdQueueAltLine(platform::Hwnd, const CommandArgs& args) {
    QueueMessageLine(kLineAlternate, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

s32 CmdQueueLineByKind(platform::Hwnd, const CommandArgs& args) {
    QueueMessageLine(args.E(0) == 0 ? kLineAlternate : kLinePlain, MessageLineRef::Pool(args.Offset(1)));
    return 1;
}

s32 CmdQueueMarkedLine(platform::Hwnd, const CommandArgs& args) {
    QueueMessageLine(kLineMarked, MessageLineRef::Pool(args.Offset(0)));
    return 1;
}

// The click and rewind waits test the demo abort only after arming the auto
// deadline, so they answer it themselves.
s32 CmdClickWait(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0) return 1;
    RecordCommandCall(args);
    return 1;
}

s32 CmdRewindWait(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0) return 1;
    RecordCommandCall(args);
    return 1;
}

// The timed waits count tenths of a second.
s32 CmdTimedWait(platform::Hwnd hwnd, const CommandArgs& args) {
    TimedWait(hwnd, args.E(0), 0);
    return 1;
}

s32 CmdTimedWaitClickEnds(platform::Hwnd hwnd, const CommandArgs& args) {
    TimedWait(hwnd, args.E(0), 1);
    return 1;
}

s32 CmdMarkTime(platform::Hwnd, const CommandArgs&) {
    MarkTime();
    return 1;
}

s32 CmdWaitSinceMark(platform::Hwnd hwnd, const CommandArgs& args) {
    WaitSinceMark(hwnd, args.E(0));
    return 1;
}

// Choices and button menus give 0 after a demo abort: no row was chosen.
s32 CmdChoice(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0) return 0;
    RecordCommandCall(args);
    return 0;
}

s32 CmdButtonMenu(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0) return 0;
    RecordCommandCall(args);
    return 0;
}

s32 CmdDefineHintRegion(platform::Hwnd, const CommandArgs& args) {
    if (args.E(0) < 0 || args.E(0) > 99) return 0;
    RecordCommandCall(args);
    return 1;
}

// Answered as OK or Yes until the in-game message box exists.
s32 CmdMessageBox(platform::Hwnd, const CommandArgs& args) {
    s32 kind = args.E(1);
    if (kind < 0 || kind > 3) return 0;
    RecordCommandCall(args);
    return kind == 0 ? 1 : 0;
}

void PreludeResetThumbnailEntry99(platform::Hwnd, u8 opcode) {
    CommandArgs args;
    args.opcode = opcode;
    RecordCommandCall(args, "ResetThumbnailEntry99");
}

}  // namespace velmora
