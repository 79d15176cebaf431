// The environment of a text-window test: the engine environment with the
// interface pictures in the game folder, the real main window over mainbuf
// and virtualbuf, a glyph source (the fake one unless a test brings its own),
// and helpers for CP932 text and scheduled clicks.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/frame_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/image.h"
#include "graphics/surfaces.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/commands.h"
#include "script/message_queue.h"
#include "support/engine_env.h"
#include "support/fake_glyphs.h"
#include "support/text_recorder.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/text_windows.h"

namespace velmora::testing {

// CP932 bytes of a UTF-8 literal.
inline std::string J(const char* utf8) { return Utf8ToSjis(utf8); }

// A string of n copies of one character.
inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class TextEnv {
public:
    explicit TextEnv(bool fake_glyphs = true) : env_(Options()) {
        if (fake_glyphs) fake_ = std::make_unique<FakeGlyphSource>();
        CopyText(GameFolder, sizeof GameFolder, env_.game_folder().c_str());
        CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str());
        EXPECT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            EXPECT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
        platform::SetFocus(MainWindow);
        platform::UpdateWindow(MainWindow);
        Settings.speed = 0;
        Settings.messwa = 3;
        Settings.chranti = 0;
    }
    ~TextEnv() {
        DestroyAllSurfaces(MainWindow);
        platform::DestroyWindow(MainWindow);
        MainWindow = platform::kNoWindow;
    }

    EngineEnv& engine() { return env_; }
    platform::HeadlessBackend& backend() { return env_.backend(); }
    FakeGlyphSource* fake() { return fake_.get(); }

    // Shows a page of lines in the current window with `voice` as the
    // current voice; with `log` it then goes into the ring as the next page
    // does.
    void ShowPage(const std::vector<std::string>& lines, s32 voice = -1, bool log = true) {
        pages_.push_back(lines);
        CurrentVoiceId = voice;
        for (const std::string& s : pages_.back()) QueueMessageLine(kLinePlain, MessageLineRef::Engine(s.c_str()));
        ShowMessage(MainWindow, 1, 0);
        if (!log) return;
        CommitPageToBacklog(MainWindow);
        ResetWindowText(MainWindow, 0);
    }

    // A left click `after` ms from now (down, then up 10 ms later) over the
    // canvas.
    void ClickIn(u32 after) {
        const u32 at = backend().Now() + after;
        backend().ScheduleButton(at, platform::VK_LBUTTON, true, 300, 300);
        backend().ScheduleButton(at + 10, platform::VK_LBUTTON, false, 300, 300);
    }

private:
    static platform::HeadlessBackend::Options Options() {
        platform::HeadlessBackend::Options o;
        o.start_ms = 1000;
        o.spin_limit = 20000;
        return o;
    }

    EngineEnv env_;
    std::unique_ptr<FakeGlyphSource> fake_;
    // The lines of the pages shown, which the queue points into.
    std::deque<std::vector<std::string>> pages_;
};

}  // namespace velmora::testing
