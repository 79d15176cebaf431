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

// A player on the headless backend whose clock moves on its reads (the
// transitions pump without sleeping), asked what to do next whenever no
// input of its own is pending, until it quits.
class IdlePlayer : public platform::HeadlessBackend {
public:
    IdlePlayer() : HeadlessBackend(Clock()) {}

    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (!started_) start_ = Now(), started_ = true;
        if (PendingEvents() == 0 && !quit_ && !Lead()) Act();
        HeadlessBackend::PollEvents(out);
    }

    // Plays the sample game in the environment's folder on this player.
    void Play(EngineEnv& env) {
        platform::SetBackend(this);
        WinMain("");
        platform::SetBackend(&env.backend());
        platform::ResetCanvas();
    }

    // Set when GiveUpAfter ended the run.
    bool gave_up = false;

protected:
    // Input that comes before the player's own; true while it leads.
    virtual bool Lead() { return false; }
    // Schedules the next input; called while none is pending.
    virtual void Act() = 0;

    void Quit(u32 now) {
        platform::RawEvent quit;
        quit.kind = platform::RawEvent::Kind::Quit;
        Schedule(now, quit);
        quit_ = true;
    }
    // The window's close button.
    void Close(u32 at) {
        platform::RawEvent close;
        close.kind = platform::RawEvent::Kind::CloseRequest;
        Schedule(at, close);
    }
    // Quits once `ms` of the clock have passed since the run began.
    bool GiveUpAfter(u32 ms) {
        if (Now() - start_ <= ms) return false;
        Quit(Now());
        gave_up = true;
        return true;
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
    static Options Clock() {
        Options o;
        o.read_quantum = 1;
        return o;
    }

    u32 start_ = 0;
    bool started_ = false;
    bool quit_ = false;
};

// A player of the story: it begins the story at the title and types the
// heroine's name before it, whatever the run.
class SamplePlayer : public IdlePlayer {
protected:
    bool Lead() override { return BeginStory() || typist_.Act(*this); }

private:
    bool BeginStory() {
        if (story_begun_ || !TitleWaits()) return false;
        story_begun_ = true;
        ClickTitleButton(*this, Now(), 1);
        return true;
    }

    NameTypist typist_;
    bool story_begun_ = false;
};

}  // namespace velmora::testing
