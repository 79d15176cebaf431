/*
 * Plays the part of a machine whose clock, input, sound and screen a test controls. Time drives
 * it: Sleep, Advance and clock reads with a quantum go through ClockMoved, and PollEvents then
 * hands out the events the clock has reached. The sound worker has no thread of its own; its
 * rounds are called from inside ClockMoved as the engine sleeps. What the engine shows or starts
 * is copied into records for the test, while replies come from queues, settings and failure counts
 * filled beforehand.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace velmora::platform {

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}

HeadlessBackend::HeadlessBackend(const Options& options) : options_(options), now_(options.start_ms) {}

HeadlessBackend::~HeadlessBackend() = default;

// Returns the time before the quantum is added: with a start of 1000 and a quantum of 5, the first
// read gives 1000 and the second 1005. Such time is not slept, so it does not drive the worker.
u32 HeadlessBackend::Milliseconds() {
    u32 t = now_;
    if (options_.read_quantum != 0) ClockMoved(options_.read_quantum, false);
    return t;
}

void HeadlessBackend::Sleep(u32 ms) {
    // A zero-length sleep still yields on a real machine; count it as time so a
    // Sleep(0) loop is not taken for a spin, but move the clock by nothing.
    slept_ += ms;
    ClockMoved(ms, true);
}

void HeadlessBackend::Advance(u32 ms) { ClockMoved(ms, false); }

void HeadlessBackend::ClockMoved(u32 ms, bool slept) {
    // Runs even for a move of 0 ms, which is how Sleep(0) restarts the count of idle polls.
    NoteTimeMoved();
    // A round sleeping inside the worker's own round moves the clock only.
    if (!slept || worker_ == nullptr || in_round_) {
        MoveAndPlay(ms);
        return;
    }
    // Step from one worker round to the next, so each round sees the sound
    // as it stands at its own time.
    while (ms > 0) {
        // Runs up to the next 100 ms mark of slept time. With 70 already slept, a sleep of 250
        // goes 30, 100, 100, 20: three rounds, and 20 carried over to the next sleep.
        u32 step = std::min(ms, 100 - worker_slept_);
        MoveAndPlay(step);
        ms -= step;
        worker_slept_ += step;
        if (worker_slept_ < 100) continue;
        worker_slept_ = 0;
        // With the worker gone the loop still goes on, because the rest of the sleep must move the
        // clock.
        if (worker_ == nullptr) continue;
        ++worker_rounds_;
        // A round that sleeps comes back into ClockMoved; this flag keeps it from starting another
        // round inside itself, and that time does not count towards the next one.
        in_round_ = true;
        bool goes_on = worker_();
        in_round_ = false;
        if (!goes_on) worker_ = nullptr;
    }
}

void HeadlessBackend::MixFor(u32 ms) {
    if (!audio_open_ || ms == 0) return;
    audio_ms_ += ms;
    // Worked out from the total time and not per step, so that rounding does not add up. At a rate
    // of 44100, for instance, ten steps of 1 ms reach 441 frames, where ten truncated steps of 44
    // would give 440.
    u64 due = audio_ms_ * kDeviceRate / 1000;
    constexpr u64 kPullFrames = kDeviceRate / 100;
    // The output is checked again before each pull, so mixing stops once it is closed.
    while (mixed_frames_ < due && audio_open_) {
        u32 n = static_cast<u32>(std::min<u64>(due - mixed_frames_, kPullFrames));
        pull_.resize(2 * static_cast<size_t>(n));
        MixSound(pull_.data(), n);
        if (capture_audio_) capture_.insert(capture_.end(), pull_.begin(), pull_.end());
        mixed_frames_ += n;
    }
}

bool HeadlessBackend::OpenAudioOutput() {
    if (!audio_available_) return false;
    audio_open_ = true;
    // Both totals restart together, since MixFor mixes the difference between them; the old
    // capture goes as well.
    audio_ms_ = 0;
    mixed_frames_ = 0;
    capture_.clear();
    return true;
}

void HeadlessBackend::CloseAudioOutput() { audio_open_ = false; }

bool HeadlessBackend::StartSoundWorker(SoundWorkerRound round) {
    if (round == nullptr) return false;
    worker_ = round;
    // The first round comes after a full 100 ms of sleep, whatever an earlier worker had left
    // over.
    worker_slept_ = 0;
    return true;
}

void HeadlessBackend::JoinSoundWorker() {
    // A worker that has not seen the device go yet would at its next round;
    // here it simply ends.
    worker_ = nullptr;
}

// Each call uses up one planned failure: after FailSoundCall(call, 2) the next two calls return
// true and the third false.
bool HeadlessBackend::SoundCallFails(SoundCall call) {
    auto it = sound_failures_.find(call);
    if (it == sound_failures_.end() || it->second == 0) return false;
    it->second -= 1;
    return true;
}

void HeadlessBackend::Schedule(u32 at, const RawEvent& event) { Schedule(at, event, 0); }

void HeadlessBackend::Schedule(u32 at, const RawEvent& event, u32 dialog_item) {
    Scheduled s{at, seq_++, event, dialog_item};
    // Keep the list ordered by due time (wrap-aware), then by insertion.
    auto it = std::find_if(events_.begin(), events_.end(),
                           [&](const Scheduled& o) { return ClockDiff(o.at, at) > 0; });
    events_.insert(it, s);
}

void HeadlessBackend::ScheduleKey(u32 at, u32 vk, bool down) {
    RawEvent e;
    e.kind = down ? RawEvent::Kind::KeyDown : RawEvent::Kind::KeyUp;
    e.vk = vk;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleKeyRepeat(u32 at, u32 vk) {
    RawEvent e;
    e.kind = RawEvent::Kind::KeyDown;
    e.vk = vk;
    e.repeat = true;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleButton(u32 at, u32 vk, bool down, s32 x, s32 y) {
    RawEvent e;
    e.kind = down ? RawEvent::Kind::ButtonDown : RawEvent::Kind::ButtonUp;
    e.vk = vk;
    e.x = x;
    e.y = y;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleMove(u32 at, s32 x, s32 y) {
    RawEvent e;
    e.kind = RawEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleWheel(u32 at, s32 delta) {
    RawEvent e;
    e.kind = RawEvent::Kind::Wheel;
    e.delta = delta;
    Schedule(at, e);
}

void HeadlessBackend::ScheduleWindowEvent(u32 at, RawEvent::Kind kind) {
    RawEvent e;
    e.kind = kind;
    Schedule(at, e);
}

void HeadlessBackend::PollEvents(std::vector<RawEvent>& out) {
    ++polls_;
    // With a limit of 3, three polls pass and the fourth aborts, unless ClockMoved has run in
    // between.
    if (options_.spin_limit != 0 && ++polls_without_time_ > options_.spin_limit) {
        std::fprintf(stderr,
                     "headless backend: the engine polled %u times in a row without sleeping or "
                     "moving the clock: a wait spins\n",
                     options_.spin_limit);
        std::abort();
    }
    // The list is in due order, so the first event still in the future ends the search.
    while (!events_.empty() && ClockDiff(now_, events_.front().at) >= 0) {
        out.push_back(events_.front().event);
        // The click is aimed on delivery and not when scheduled, because the dialog it is meant
        // for may not be open until then.
        if (events_.front().dialog_item != 0) AimAtDialogItem(events_.front().dialog_item, &out.back());
        events_.pop_front();
    }
}

void HeadlessBackend::WindowCreated(Hwnd hwnd, const WindowView& view) { windows_[hwnd] = view; }
void HeadlessBackend::WindowChanged(Hwnd hwnd, const WindowView& view) { windows_[hwnd] = view; }
void HeadlessBackend::WindowDestroyed(Hwnd hwnd) { windows_.erase(hwnd); }

namespace {

HeadlessBackend::MenuPicture CopyPicture(const Rect& place, const u32* pixels) {
    HeadlessBackend::MenuPicture p;
    // No pixels or an empty rectangle means the thing was taken off the screen; the picture stays
    // empty.
    if (pixels == nullptr || place.right <= place.left || place.bottom <= place.top) return p;
    p.place = place;
    // Rows are packed without padding: a place 4 wide and 3 high takes 12 pixels.
    p.pixels.assign(pixels, pixels + static_cast<size_t>(place.right - place.left) * (place.bottom - place.top));
    return p;
}

}  // namespace

void HeadlessBackend::MenuStripChanged(Hwnd hwnd, const Rect& place, const u32* pixels) {
    strips_[hwnd] = CopyPicture(place, pixels);
}

void HeadlessBackend::MenuPopupChanged(Hwnd, const Rect& place, const u32* pixels) {
    popup_ = CopyPicture(place, pixels);
    // Closing the popup empties the current picture but adds nothing to the list of those shown.
    if (popup_.shown()) popups_shown_.push_back(place);
}

void HeadlessBackend::DialogChanged(Hwnd, const Rect& place, const u32* pixels) {
    dialog_ = CopyPicture(place, pixels);
    // When the dialog closes, the last picture and the paint count stay as they were, so a test
    // can still look at them.
    if (!dialog_.shown()) return;
    last_dialog_ = dialog_;
    ++dialog_paints_;
}

s32 HeadlessBackend::ShowMessageBox(const MessageBoxRequest& request) {
    s32 answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        // Unscripted, the box is closed: the answer a closed box gives, so an
        // unplanned retry loop cannot run forever.
        switch (request.flags & 0xF) {
            case 0x1: answer = 2; break;  // OK/Cancel: cancel
            case 0x2: answer = 3; break;  // abort
            case 0x3: answer = 2; break;  // Yes/No/Cancel: cancel
            case 0x4: answer = 7; break;  // Yes/No: no
            case 0x5: answer = 2; break;  // Retry/Cancel: cancel
            default: answer = 1; break;   // ok
        }
    }
    // Recorded with the answer given, scripted or not, and the virtual time; the box itself takes
    // no time.
    boxes_.push_back(BoxRecord{request, answer, now_});
    return answer;
}

bool HeadlessBackend::ClipboardStepFails(ClipboardStep step) {
    auto it = clipboard_failures_.find(step);
    if (it == clipboard_failures_.end() || it->second == 0) return false;
    it->second -= 1;
    return true;
}

bool HeadlessBackend::SetClipboardText(const std::string& utf8) {
    clipboard_texts_.push_back(utf8);
    return true;
}

bool ScriptedHttp::Get(const HttpRequest& request, HttpReply* reply) {
    // Recorded before the script is consulted, so requests that get no reply are listed too.
    requests_.push_back(request);
    if (answers_.empty()) return false;
    Answer a = answers_.front();
    answers_.pop_front();
    // An answer marked as not replied is used up all the same, and the reply is left untouched.
    if (!a.replied) return false;
    reply->status = a.status;
    // A body of 10 bytes with max_body 4 arrives as its first 4; a shorter body arrives whole.
    reply->body = a.body.substr(0, request.max_body);
    return true;
}

bool HeadlessBackend::StartProgram(const std::vector<std::string>& argv, const std::string& folder) {
    // Recorded even when the launch is set to fail, so a test sees the attempt.
    launches_.push_back(Launch{argv, folder, false});
    return launch_result_;
}

bool HeadlessBackend::OpenDocument(const std::string& target, const std::string& folder) {
    launches_.push_back(Launch{{target}, folder, true});
    return launch_result_;
}

std::vector<MonitorDesc> HeadlessBackend::Monitors() {
    // A flag and not a test for an empty list, so a test can set up a machine with no monitors.
    if (has_monitors_) return monitors_;
    return Backend::Monitors();
}

bool HeadlessBackend::SetDisplayMode(s32 monitor, const DisplayMode* mode) {
    // A refused change uses up one refusal and is not recorded.
    if (display_refusals_ > 0) {
        --display_refusals_;
        return false;
    }
    DisplayChange change;
    change.monitor = monitor;
    change.desktop = mode == nullptr;
    if (mode != nullptr) change.mode = *mode;
    display_changes_.push_back(change);
    return true;
}

void HeadlessBackend::ScheduleSessionChange(u32 at, s32 code) {
    RawEvent e;
    e.kind = RawEvent::Kind::Session;
    // The session code travels in the delta field, which wheel events use for their movement.
    e.delta = code;
    Schedule(at, e);
}

bool HeadlessBackend::WatchSessionChanges(bool on) {
    // A refusal leaves the watching state as it was.
    if (!session_notifications_) return false;
    watching_session_ = on;
    return true;
}

bool HeadlessBackend::RendererCaps(DeviceType type, DeviceCaps* out) {
    auto it = renderer_caps_.find(type);
    if (it == renderer_caps_.end()) return false;
    *out = it->second;
    return true;
}

void HeadlessBackend::set_renderer_caps(DeviceType type, const DeviceCaps* caps) {
    if (caps == nullptr) {
        // Without an entry RendererCaps returns false, as for a device type whose caps cannot be
        // read.
        renderer_caps_.erase(type);
    } else {
        renderer_caps_[type] = *caps;
    }
}

s32 HeadlessBackend::RendererState() {
    // After LoseDevice(2) the next two checks report the loss and the third D3D_OK.
    if (lost_checks_ > 0) {
        --lost_checks_;
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

bool HeadlessBackend::PresenterCallFails(PresenterCall call) {
    auto it = presenter_failures_.find(call);
    if (it == presenter_failures_.end() || it->second == 0) return false;
    --it->second;
    return true;
}

s32 HeadlessBackend::PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) {
    // The loss is reported once; that list is neither recorded nor rendered.
    if (lose_next_present_) {
        lose_next_present_ = false;
        return D3DERR_DEVICELOST;
    }
    // Only the newest lists are kept, so a long run does not grow without end.
    if (draw_lists_.size() >= 64) draw_lists_.erase(draw_lists_.begin());
    draw_lists_.push_back(list);
    return Backend::PresentDrawList(hwnd, list, textures);
}

}  // namespace velmora::platform
