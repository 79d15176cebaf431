// The test backend: a virtual millisecond clock that moves only when the
// engine sleeps or reads it, input scheduled at virtual times, scripted
// answers for boxes, and a record of everything the engine showed or started.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/http.h"

namespace velmora::platform {

// HTTP answered from a script: each GET takes the next answer; with none left
// no reply comes. Every request is recorded.
class ScriptedHttp : public HttpClient {
public:
    struct Answer {
        bool replied = true;
        long status = 200;
        std::string body;
    };
    void Queue(const Answer& answer) { answers_.push_back(answer); }
    void set_attempt_result(bool ok) { attempt_ok_ = ok; }
    const std::vector<HttpRequest>& Requests() const { return requests_; }

    bool AttemptConnect() override { return attempt_ok_; }
    bool Get(const HttpRequest& request, HttpReply* reply) override;

private:
    std::deque<Answer> answers_;
    std::vector<HttpRequest> requests_;
    bool attempt_ok_ = true;
};

class HeadlessBackend : public Backend {
public:
    struct Options {
        u32 start_ms = 0;        // start near 2^32 to exercise the wrap
        u32 read_quantum = 0;    // each clock read moves the clock this far
        // Polls in a row without the clock moving before the backend decides
        // the engine spins (a wait that never sleeps); 0 turns the check off.
        u32 spin_limit = 200000;
        Rect desktop{0, 0, 1920, 1080};
    };

    HeadlessBackend();
    explicit HeadlessBackend(const Options& options);
    ~HeadlessBackend() override;

    // Clock.
    u32 Milliseconds() override;
    void Sleep(u32 ms) override;
    u32 Now() const { return now_; }
    void Advance(u32 ms);
    u64 TotalSlept() const { return slept_; }
    // The calendar is still unless a test sets it.
    s64 CalendarSeconds() override { return calendar_; }
    void SetCalendar(s64 seconds) { calendar_ = seconds; }

    // Input, delivered by PollEvents once the clock reaches `at`.
    void Schedule(u32 at, const RawEvent& event);
    void ScheduleKey(u32 at, u32 vk, bool down);
    // An auto-repeat of a held key: another key-down marked as a repeat.
    void ScheduleKeyRepeat(u32 at, u32 vk);
    void ScheduleButton(u32 at, u32 vk, bool down, s32 x, s32 y);
    void ScheduleMove(u32 at, s32 x, s32 y);
    void ScheduleWheel(u32 at, s32 delta);
    void ScheduleWindowEvent(u32 at, RawEvent::Kind kind);
    size_t PendingEvents() const { return events_.size(); }
    void PollEvents(std::vector<RawEvent>& out) override;

    // Windows, as the engine left them.
    void WindowCreated(Hwnd, const WindowView&) override;
    void WindowChanged(Hwnd, const WindowView&) override;
    void WindowDestroyed(Hwnd) override;
    const std::map<Hwnd, WindowView>& Windows() const { return windows_; }
    Rect DesktopRect() override { return options_.desktop; }

    // Menu strips and the open popup, as last painted.
    struct MenuPicture {
        Rect place;
        std::vector<u32> pixels;
        bool shown() const { return place.right > place.left && place.bottom > place.top; }
    };
    void MenuStripChanged(Hwnd hwnd, const Rect& place, const u32* pixels) override;
    void MenuPopupChanged(Hwnd hwnd, const Rect& place, const u32* pixels) override;
    const std::map<Hwnd, MenuPicture>& MenuStrips() const { return strips_; }
    const MenuPicture& MenuPopup() const { return popup_; }
    // Every popup shown, in order (its place when it opened or changed).
    const std::vector<Rect>& MenuPopupsShown() const { return popups_shown_; }

    // Cursor.
    void WarpCursor(Point p) override { cursor_ = p; }
    void ShowCursor(bool shown) override { cursor_shown_ = shown; }
    void SetCursorShape(u32 id) override { cursor_shape_ = id; }
    Point cursor() const { return cursor_; }
    bool cursor_shown() const { return cursor_shown_; }
    u32 cursor_shape() const { return cursor_shape_; }

    // Boxes: answers are taken in order; with none left the box answers as
    // if it were closed (Cancel, No, Abort, or OK for a plain box).
    struct BoxRecord {
        MessageBoxRequest request;
        s32 answer = 0;
        u32 time = 0;
    };
    void QueueBoxAnswer(s32 answer) { answers_.push_back(answer); }
    s32 ShowMessageBox(const MessageBoxRequest& request) override;
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }

    // Screen saver.
    bool ScreenSaverActive() override { return screen_saver_; }
    void SetScreenSaverActive(bool active) override { screen_saver_ = active; }
    void set_screen_saver(bool active) { screen_saver_ = active; }

    // Programs and documents are recorded, never run.
    struct Launch {
        std::vector<std::string> argv;  // for a document: the target alone
        std::string folder;
        bool document = false;
    };
    bool StartProgram(const std::vector<std::string>& argv, const std::string& folder) override;
    bool OpenDocument(const std::string& target, const std::string& folder) override;
    const std::vector<Launch>& Launches() const { return launches_; }
    void set_launch_result(bool ok) { launch_result_ = ok; }

    std::vector<Volume> MountedVolumes() override { return volumes_; }
    void set_volumes(std::vector<Volume> v) { volumes_ = std::move(v); }
    // Keys held since before the program started (no key message for them).
    std::vector<u32> HeldKeys() override { return held_keys_; }
    void set_held_keys(std::vector<u32> keys) { held_keys_ = std::move(keys); }

    u64 polls() const { return polls_; }

    // What the system report asks of the machine.
    std::vector<std::string> SoundOutputDevices() override { return sound_devices_; }
    std::string VideoDriverName() override { return video_driver_; }
    void set_sound_devices(std::vector<std::string> names) { sound_devices_ = std::move(names); }
    void set_video_driver(std::string name) { video_driver_ = std::move(name); }

    // The clipboard: the texts set, in order (UTF-8); the next `times` tries
    // of a step fail.
    bool ClipboardStepFails(ClipboardStep step) override;
    bool SetClipboardText(const std::string& utf8) override;
    void FailClipboardStep(ClipboardStep step, u32 times = 1) { clipboard_failures_[step] += times; }
    const std::vector<std::string>& ClipboardTexts() const { return clipboard_texts_; }

    // HTTP: the script, unless a test hands in a client of its own.
    HttpClient* Http() override { return http_override_ != nullptr ? http_override_ : &http_; }
    ScriptedHttp& http() { return http_; }
    void set_http_client(HttpClient* client) { http_override_ = client; }

    // Displays: the monitors (by default one the size of the desktop), the
    // mode changes asked for (null mode: back to the desktop), and refusals.
    std::vector<MonitorDesc> Monitors() override;
    void set_monitors(std::vector<MonitorDesc> monitors) { monitors_ = std::move(monitors); has_monitors_ = true; }
    bool SetDisplayMode(s32 monitor, const DisplayMode* mode) override;
    struct DisplayChange {
        s32 monitor = 0;
        bool desktop = false;
        DisplayMode mode;
    };
    const std::vector<DisplayChange>& DisplayChanges() const { return display_changes_; }
    void RefuseDisplayChanges(u32 times = 1) { display_refusals_ += times; }

    // Session changes: scheduled as RawEvent::Session; watching can be
    // refused as on a machine without notifications.
    void ScheduleSessionChange(u32 at, s32 code);
    bool WatchSessionChanges(bool on) override;
    void set_session_notifications(bool available) { session_notifications_ = available; }
    bool watching_session() const { return watching_session_; }

    // The presenter: a renderer with 8192-texel textures on both device
    // types unless a test says otherwise; presents render into the window's
    // picture. A scripted loss: the next present reports a lost device, and
    // the device can be reset after `lost_checks` further checks.
    bool RendererAvailable() override { return renderer_available_; }
    bool RendererCaps(DeviceType type, DeviceCaps* out) override;
    s32 RendererState() override;
    bool PresenterCallFails(PresenterCall call) override;
    s32 PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) override;
    void set_renderer_available(bool available) { renderer_available_ = available; }
    // A missing entry: the device type's caps cannot be read.
    void set_renderer_caps(DeviceType type, const DeviceCaps* caps);
    void FailPresenterCall(PresenterCall call, u32 times = 1) { presenter_failures_[call] += times; }
    void LoseDevice(u32 lost_checks) { lose_next_present_ = true; lost_checks_ = lost_checks; }
    // The draw lists presented, newest last.
    const std::vector<DrawList>& DrawLists() const { return draw_lists_; }

    // Typed text as the text-input service commits it, and the input
    // method's composition ("" ends it).
    void ScheduleText(u32 at, const std::string& utf8);
    void ScheduleComposition(u32 at, const std::string& utf8);
    // A left click on the middle of a control of the dialog open when the
    // click comes due (headless_dialogs.cpp).
    void ScheduleDialogClick(u32 at, u32 control_id);
    void SetTextInputEnabled(bool on) override { text_input_ = on; }
    void SetTextInputRect(const Rect& place) override { text_input_rect_ = place; }
    bool text_input() const { return text_input_; }
    const Rect& text_input_rect() const { return text_input_rect_; }
    // The dialog on the screen as last painted (not shown once it closed),
    // the last dialog picture shown, and how many times one was painted.
    void DialogChanged(Hwnd owner, const Rect& place, const u32* pixels) override;
    const MenuPicture& DialogPicture() const { return dialog_; }
    const MenuPicture& LastDialogPicture() const { return last_dialog_; }
    u32 dialog_paints() const { return dialog_paints_; }

    // Movies (headless_movie.cpp): the player's rounds run as the clock
    // moves; every picture the video window showed is recorded.
    struct MovieFrameRecord {
        u32 at = 0;             // virtual time it was shown
        s64 time = 0;           // its movie time, 100 ns
        Rect place;             // screen coordinates
        s32 width = 0;
        s32 height = 0;
        u32 centre = 0;         // the pixel at its centre
    };
    void StartMoviePlayer(bool (*round)()) override;
    u32 PlayerMilliseconds() override { return now_; }
    const std::vector<MovieFrameRecord>& MovieFrames() const { return movie_frames_; }
    // The pixels of the last picture shown.
    const std::vector<u32>& LastMoviePixels() const { return movie_pixels_; }
    bool movie_player_running() const { return movie_round_ != nullptr; }

    // Audio: while open, the output mixes exactly the frames virtual time has
    // passed, in pulls of at most 10 ms, into the capture (interleaved stereo
    // at the device rate). The worker runs one round per 100 ms slept.
    bool OpenAudioOutput() override;
    void CloseAudioOutput() override;
    bool StartSoundWorker(SoundWorkerRound round) override;
    void JoinSoundWorker() override;
    bool SoundCallFails(SoundCall call) override;
    void set_audio_available(bool available) { audio_available_ = available; }
    void set_capture_audio(bool on) { capture_audio_ = on; }
    // The next `times` calls of this kind fail.
    void FailSoundCall(SoundCall call, u32 times = 1) { sound_failures_[call] += times; }
    bool audio_open() const { return audio_open_; }
    bool worker_running() const { return worker_ != nullptr; }
    u64 worker_rounds() const { return worker_rounds_; }
    const std::vector<s16>& Capture() const { return capture_; }
    // Frames mixed since the output opened, captured or not.
    u64 MixedFrames() const { return mixed_frames_; }
    void ClearCapture() { capture_.clear(); }

private:
    void NoteTimeMoved() { polls_without_time_ = 0; }
    void Schedule(u32 at, const RawEvent& event, u32 dialog_item);
    // Puts a scheduled click on the control it names.
    static void AimAtDialogItem(u32 control_id, RawEvent* event);
    // The clock moved by `ms`: mix what that time played; slept time also
    // drives the worker.
    void ClockMoved(u32 ms, bool slept);
    void MixFor(u32 ms);
    // Moves the clock, mixing what that time played; while a movie plays,
    // in steps as fine as a player thread's rounds.
    void MoveAndPlay(u32 ms);
    void RunMovieRound();

    Options options_;
    u32 now_ = 0;
    s64 calendar_ = 0;
    u64 slept_ = 0;
    struct Scheduled {
        u32 at;
        u64 seq;
        RawEvent event;
        u32 dialog_item = 0;
    };
    std::deque<Scheduled> events_;
    u64 seq_ = 0;
    std::map<Hwnd, WindowView> windows_;
    std::map<Hwnd, MenuPicture> strips_;
    MenuPicture popup_;
    std::vector<Rect> popups_shown_;
    Point cursor_;
    bool cursor_shown_ = true;
    u32 cursor_shape_ = 0;
    std::deque<s32> answers_;
    std::vector<BoxRecord> boxes_;
    bool screen_saver_ = true;
    std::vector<Launch> launches_;
    bool launch_result_ = true;
    std::vector<Volume> volumes_;
    std::vector<u32> held_keys_;
    u64 polls_ = 0;
    std::vector<MonitorDesc> monitors_;
    bool has_monitors_ = false;
    std::vector<DisplayChange> display_changes_;
    u32 display_refusals_ = 0;
    bool session_notifications_ = true;
    bool watching_session_ = false;
    bool renderer_available_ = true;
    std::map<DeviceType, DeviceCaps> renderer_caps_{{DeviceType::Hal, DeviceCaps{4, 0xFFFFF, 8192, 8192}},
                                                   {DeviceType::Ref, DeviceCaps{4, 0xFFFFF, 8192, 8192}}};
    std::map<PresenterCall, u32> presenter_failures_;
    bool lose_next_present_ = false;
    u32 lost_checks_ = 0;
    std::vector<DrawList> draw_lists_;
    bool text_input_ = false;
    Rect text_input_rect_;
    MenuPicture dialog_;
    MenuPicture last_dialog_;
    u32 dialog_paints_ = 0;
    u32 polls_without_time_ = 0;

    bool audio_available_ = true;
    bool audio_open_ = false;
    bool capture_audio_ = true;
    u64 audio_ms_ = 0;
    u64 mixed_frames_ = 0;
    std::vector<s16> capture_;
    std::vector<s16> pull_;
    SoundWorkerRound worker_ = nullptr;
    u32 worker_slept_ = 0;
    u64 worker_rounds_ = 0;
    bool in_round_ = false;
    std::map<SoundCall, u32> sound_failures_;

    std::vector<std::string> sound_devices_;
    std::string video_driver_;
    std::map<ClipboardStep, u32> clipboard_failures_;
    std::vector<std::string> clipboard_texts_;
    ScriptedHttp http_;
    HttpClient* http_override_ = nullptr;

    bool (*movie_round_)() = nullptr;
    bool in_movie_round_ = false;
    u64 movie_serial_ = 0;
    std::vector<MovieFrameRecord> movie_frames_;
    std::vector<u32> movie_pixels_;
};

}  // namespace velmora::platform
