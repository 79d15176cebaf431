// What the end-to-end runs of the sample game share: the built game copied
// into the test's game folder, and a player on the headless backend that is
// asked what to do next whenever no input of its own is pending.
#pragma once
#include <filesystem>
#include <vector>

#include "platform/headless/headless.h"
#include "support/engine_env.h"
#include "support/name_typist.h"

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

class SamplePlayer : public platform::HeadlessBackend {
public:
    // The transitions pump without sleeping: the clock moves on its reads.
    SamplePlayer() : HeadlessBackend(Clock()) {}

    void PollEvents(std::vector<platform::RawEvent>& out) override {
        // The heroine's name is typed before the story, whatever the run.
        if (PendingEvents() == 0 && !quit_ && !typist_.Act(*this)) Act();
        HeadlessBackend::PollEvents(out);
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
    static Options Clock() {
        Options o;
        o.read_quantum = 1;
        return o;
    }

    NameTypist typist_;
    bool quit_ = false;
};

}  // namespace velmora::testing
