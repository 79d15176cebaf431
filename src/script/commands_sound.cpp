// Handlers of the music commands and the voice of the next message.
#include "frame/main_window.h"
#include "frame/settings.h"
#include "media/music.h"
#include "script/commands.h"
#include "text/message_renderer.h"
#include "text/stand_ins.h"

namespace velmora {

namespace {

// Skipping in any of its forms: music starts and stops without its fade.
bool Skipping() { return SkipMode != 0 || CtrlSkipFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2); }

}  // namespace

s32 CmdPlayBgm(platform::Hwnd hwnd, const CommandArgs& args) {
    PlayBgm(hwnd, args.E(0), 1, Skipping() ? 0 : args.E(1));
    return 1;
}

s32 CmdPlayBgmOnce(platform::Hwnd hwnd, const CommandArgs& args) {
    PlayBgm(hwnd, args.E(0), 0, args.E(1));
    return 1;
}

s32 CmdFadeOutBgm(platform::Hwnd hwnd, const CommandArgs& args) {
    FadeOutBgm(hwnd, Skipping() ? 0 : args.E(0));
    return 1;
}

s32 CmdSetVoice(platform::Hwnd, const CommandArgs& args) {
    CurrentVoiceId = args.E(0);
    return 1;
}

}  // namespace velmora
