// What the end-to-end runs of the sample game share: the built game copied
// into the test's game folder, and a player on the headless backend that is
// asked what to do next whenever no input of its own is pending.
#pragma once
#include <filesystem>
#include <vector>

#include "frame/main_window.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "sample-game/pictures.h"
#include "script/scenario.h"
#include "support/engine_env.h"
#include "support/image_pixels.h"
#include "support/name_typist.h"
#include "text/buttons.h"

namespace velmora::testing {

// False when the sample game is not built (target sample_game).
inline bool CopySampleGame(const EngineEnv& env) {
    namespace fs = std::filesystem;
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "sall.snl")) return false;
    for (const fs::directory_entry& file : fs::directory_iterator(game))
        fs::copy_file(file.path(), fs::path(env.game_folder()) / file.path().filename(),
                      fs::copy_options::overwrite_existing);
    return true;
}

// The title's button menu waits for the player.
inline bool TitleWaits() { return ScriptPosition.scenario == 5 && MenuWaitState == 2; }

// The middle of title button 1 ("はじめから") or 2 ("まえがきを読む").
inline Point TitleButtonCentre(s32 button) {
    return Point{kSampleTitleButtonX + kSampleTitleButtonW / 2,
                 kSampleTitleButtonY[button - 1] + kSampleTitleButtonH / 2};
}

// Points at a title button and clicks it, as a player does.
inline void ClickTitleButton(platform::HeadlessBackend& backend, u32 now, s32 button) {
    const Point p = TitleButtonCentre(button);
    backend.ScheduleMove(now + 20, p.x, p.y);
    backend.ScheduleButton(now + 60, platform::VK_LBUTTON, true, p.x, p.y);
    backend.ScheduleButton(now + 80, platform::VK_LBUTTON, false, p.x, p.y);
}

// The state (0 normal, 1 hover, 2 pressed, 3 disabled) title button `button`
// shows in the window, by its rim; -1 when no state's rim is there.
inline s32 TitleButtonShown(s32 button) {
    const platform::WindowPicture* shown = platform::GetWindowPicture(MainWindow);
    if (shown == nullptr || shown->width != 800 || shown->height != 600) return -1;
    const s32 x = kSampleTitleButtonX + kSampleTitleButtonW / 2, y = kSampleTitleButtonY[button - 1] + 1;
    const u32 pixel = shown->pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
    for (s32 state = 0; state < 4; ++state)
        if (NearColour(pixel, kSampleTitleRims[state] & 0xFFFFFF)) return state;
    return -1;
}

class SamplePlayer : public platform::HeadlessBackend {
public:
    // The transitions pump without sleeping: the clock moves on its reads.
    SamplePlayer() : HeadlessBackend(Clock()) {}

    void PollEvents(std::vector<platform::RawEvent>& out) override {
        // The story is begun at the title and the heroine's name typed
        // before it, whatever the run.
        if (PendingEvents() == 0 && !quit_ && !BeginStory() && !typist_.Act(*this)) Act();
        HeadlessBackend::PollEvents(out);
    }

    // Plays the sample game in the environment's folder on this player.
    void Play(EngineEnv& env) {
        platform::SetBackend(this);
        WinMain("");
        platform::SetBackend(&env.backend());
        platform::ResetCanvas();
    }

protected:
    // Schedules the next input; called while none is pending.
    virtual void Act() = 0;

    void Quit(u32 now) {
        platform::RawEvent quit;
        quit.kind = platform::RawEvent::Kind::Quit;
        Schedule(now, quit);
        quit_ = true;
    }
    void Click(u32 at, Point p) {
        ScheduleButton(at, platform::VK_LBUTTON, true, p.x, p.y);
        ScheduleButton(at + 10, platform::VK_LBUTTON, false, p.x, p.y);
    }
    void Key(u32 at, u32 vk) {
        ScheduleKey(at, vk, true);
        ScheduleKey(at + 20, vk, false);
    }

private:
    bool BeginStory() {
        if (story_begun_ || !TitleWaits()) return false;
        story_begun_ = true;
        ClickTitleButton(*this, Now(), 1);
        return true;
    }
    static Options Clock() {
        Options o;
        o.read_quantum = 1;
        return o;
    }

    NameTypist typist_;
    bool story_begun_ = false;
    bool quit_ = false;
};

}  // namespace velmora::testing
