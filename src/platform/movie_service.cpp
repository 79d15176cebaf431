/*
 * Plays movies through filter graphs, pulling pictures and sound from a decoder and pacing both by
 * one clock per graph. A graph gets its input from AddSourceFilter with RenderSourceOutput, or
 * from RenderFile, and RunGraph then hands MoviePlayerRound to the backend. Each round advances
 * the clock, decodes ahead, writes sound to a ring buffer and publishes the newest due picture for
 * TakeMoviePicture. Graph state is shared under g_lock; the published picture has its own lock,
 * taken inside g_lock where both are held. End and failure events are queued on the graph, and
 * DeliverMovieNotifications later turns them into posted messages.
 */
#include "platform/movie_service.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/sound_device.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

constexpr const char* kVideoWindowClass = "VideoRenderer";
// The movie voice: a ring of one second, kept a quarter second ahead.
constexpr u32 kVoiceFrames = kDeviceRate;
constexpr u64 kVoiceAhead = kDeviceRate / 4;
// Pictures decoded ahead of the clock, at most.
constexpr size_t kMaxPendingFrames = 12;

struct GraphEvent {
    s32 code;
    sptr param1;
    sptr param2;
};

}  // namespace

// The state of one graph, shared through g_lock by the player's rounds and the window calls.
// Callers hold only a pointer to it, which the public functions check with Alive before use.
class FilterGraph {
public:
    std::unique_ptr<MovieDecoder> decoder;
    // Holds a reference taken in AddSourceFilter and given back in ReleaseFilterGraph; the decoder
    // reads through it, so it must outlive the decoder.
    MovieSource* source = nullptr;
    bool rendered = false;
    GraphState state = GraphState::Stopped;
    // The clock: the seek base, and what has played since on the movie voice
    // or, without one, on the platform clock.
    MovieTime base = 0;
    // Advances only when there is no voice; with one, the clock comes from `played`.
    u64 played_ms = 0;
    // Makes the next round take its time as the new starting point, so time spent stopped or
    // seeking is not counted as playing time.
    bool clock_restarts = true;
    u32 last_now = 0;
    // Decoded pictures not yet due, in the order the decoder gave them.
    std::deque<MovieFrame> pending;
    bool decoded_all = false;
    bool failed = false;
    // Set once the end event is queued. Rounds then do nothing for this graph until a seek clears
    // it through ResetTimeline.
    bool finished = false;
    // The movie voice.
    SoundBuffer* voice = nullptr;
    s32 volume = 0;
    u64 written = 0;  // frames since the seek base, sound and gap fill
    u64 played = 0;
    // The value of `written` when decoding ended, taken before silence is added, so the end waits
    // for the real sound and not for the padding.
    u64 audio_end = 0;
    // The play position seen by the last round, as a byte offset in the ring.
    u32 last_play = 0;
    std::vector<s16> audio;
    // Events.
    std::deque<GraphEvent> events;
    Hwnd notify = kNoWindow;
    u32 notify_message = 0;
    // A message is owed to the notify window. Events queued meanwhile share that message, so its
    // receiver should call GetGraphEvent until it returns false.
    bool notify_pending = false;
    // The video window.
    Hwnd owner = kNoWindow;
    Hwnd window = kNoWindow;
    u32 style = WS_CHILD | WS_CLIPSIBLINGS;
    Rect place;  // owner's client coordinates
    s32 out_width = 0;
    s32 out_height = 0;
    bool visible = false;
    // Kept after publishing so that moving or showing the window can publish it again without
    // decoding.
    MovieFrame shown;
    bool has_shown = false;
};

namespace {

MovieDecoderFactory g_factory = nullptr;
std::recursive_mutex g_lock;
std::vector<FilterGraph*> g_graphs;
// Lets each poll of the message queue find out cheaply, without g_lock, that nothing is owed.
std::atomic<bool> g_notifications{false};

// Separate from g_lock so that a backend fetching the picture does not wait for a round that is
// decoding.
std::mutex g_picture_lock;
MoviePicture g_picture;

sptr VideoWindowDefaultProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Compares addresses only and never reads through the pointer, so a released graph can be asked
// about. Call it with g_lock held, and keep the lock while using the graph.
bool Alive(FilterGraph* graph) {
    return graph != nullptr && std::find(g_graphs.begin(), g_graphs.end(), graph) != g_graphs.end();
}

// Does not post by itself, because it may run on the player's thread; it marks the graph and
// raises the flag for DeliverMovieNotifications. Without a notify window the event just waits in
// the queue.
void QueueEvent(FilterGraph& g, s32 code) {
    g.events.push_back(GraphEvent{code, 0, 0});
    if (g.notify != kNoWindow && !g.notify_pending) {
        g.notify_pending = true;
        g_notifications.store(true);
    }
}

// Converts ring frames to 100 ns units: kVoiceFrames frames, one second, give 10000000.
MovieTime VoiceTime(u64 frames) { return static_cast<MovieTime>(frames * 10000000ull / kDeviceRate); }

// The voice clock stops at the write end, so it cannot run past what was put in the ring. That is
// why Round keeps writing silence after the sound has ended: pictures still pending need the clock
// to go on.
MovieTime ClockOf(const FilterGraph& g) {
    if (g.voice != nullptr) return g.base + VoiceTime(std::min(g.played, g.written));
    return g.base + static_cast<MovieTime>(g.played_ms) * kMovieTimePerMs;
}

// There is one published picture for all graphs, so the last graph to publish is the one seen. The
// serial moves only when there is a frame to copy, which is how TakeMoviePicture notices a change.
void PublishPicture(const FilterGraph& g) {
    std::lock_guard<std::mutex> hold(g_picture_lock);
    g_picture.shown = g.visible && g.has_shown;
    Rect screen = g.place;
    g_picture.place = screen;
    if (g.has_shown) {
        g_picture.frame = g.shown;
        ++g_picture.serial;
    }
}

void HidePicture() {
    std::lock_guard<std::mutex> hold(g_picture_lock);
    if (g_picture.shown) ++g_picture.serial;
    g_picture.shown = false;
}

// Writes `frames` frames of `samples` (silence when null) at the write end
// of the ring.
void WriteVoice(FilterGraph& g, const s16* samples, u64 frames) {
    while (frames > 0) {
        const u32 at = static_cast<u32>(g.written % kVoiceFrames);
        // Each pass ends at the ring's end, so the locked range does not wrap and only the first
        // part needs filling. Half a second written from the three-quarter mark takes two passes:
        // a quarter second up to the end, then a quarter second from offset 0.
        const u32 run = static_cast<u32>(std::min<u64>(frames, kVoiceFrames - at));
        void* first = nullptr;
        void* second = nullptr;
        u32 first_bytes = 0;
        u32 second_bytes = 0;
        if (LockSoundBuffer(g.voice, at * kDeviceFrameBytes, run * kDeviceFrameBytes, &first, &first_bytes, &second,
                            &second_bytes, 0)) {
            if (samples != nullptr)
                std::memcpy(first, samples, first_bytes);
            else
                std::memset(first, 0, first_bytes);
            UnlockSoundBuffer(g.voice, first, first_bytes, second, second_bytes);
        }
        if (samples != nullptr) samples += 2 * static_cast<size_t>(run);
        // Advances even when the lock failed: the loop must end, and later sound must still land
        // at its right time.
        g.written += run;
        frames -= run;
    }
}

// Places decoded sound on the voice's timeline: a gap is filled with silence,
// what lies before the write end (after a seek) is dropped.
void PlaceAudio(FilterGraph& g, const std::vector<s16>& samples, MovieTime at) {
    if (g.voice == nullptr || samples.empty()) return;
    // The movie time at which the next frame written will be heard.
    const MovieTime end = g.base + VoiceTime(g.written);
    u64 frames = samples.size() / 2;
    u64 skip = 0;
    if (at > end) {
        const u64 gap = static_cast<u64>(at - end) * kDeviceRate / 10000000ull;
        // A gap of a single frame is taken as rounding between time units and frames, and is not
        // filled.
        if (gap > 1) WriteVoice(g, nullptr, gap);
    } else if (at < end) {
        // Sound starting 300000 units (30 ms) before the write end loses its first 30 ms; a block
        // lying wholly before it is dropped, as skip then equals frames.
        skip = std::min<u64>(frames, static_cast<u64>(end - at) * kDeviceRate / 10000000ull);
    }
    // Samples are interleaved stereo, hence two values for each frame skipped.
    if (skip < frames) WriteVoice(g, samples.data() + 2 * skip, frames - skip);
}

// Starts a new timeline at `base`, for the first render and for each seek. The decoder must
// already stand at that position.
void ResetTimeline(FilterGraph& g, MovieTime base) {
    g.base = base;
    g.played_ms = 0;
    g.clock_restarts = true;
    g.pending.clear();
    g.decoded_all = false;
    g.finished = false;
    g.written = g.played = g.audio_end = 0;
    if (g.voice != nullptr) {
        StopSoundBuffer(g.voice);
        SetSoundBufferPosition(g.voice, 0);
        g.last_play = 0;
        // Blanks the whole ring so nothing from before the seek is heard. This moves `written` on
        // by a full ring, so it is set back to 0 for the new sound to overwrite the silence from
        // the start.
        WriteVoice(g, nullptr, kVoiceFrames);
        g.written = 0;
        if (g.state == GraphState::Running) PlaySoundBuffer(g.voice, kPlayLooping);
    }
}

// Can succeed once per graph. The voice is optional: with no open device, no audio track or no
// buffer, the graph runs on the platform clock and PlaceAudio discards the sound.
bool Render(FilterGraph& g) {
    if (g.rendered) return false;
    g.rendered = true;
    if (SoundDeviceOpen() && g.decoder->HasAudio()) {
        SoundBufferDesc desc;
        desc.flags = kBufferCtrlVolume | kBufferGlobalFocus;
        desc.bytes = kVoiceFrames * kDeviceFrameBytes;
        desc.format = &kDeviceFormat;
        g.voice = CreateSoundBuffer(desc);
        // Applies a volume that PutGraphVolume stored before the voice existed.
        if (g.voice != nullptr) SetSoundBufferVolume(g.voice, g.volume);
    }
    ResetTimeline(g, 0);
    return true;
}

// One step of one graph, with g_lock held. The order matters: clock first, then decoding up to it,
// then silence, then the picture, and last the check for the end.
void Round(FilterGraph& g, u32 now) {
    if (g.clock_restarts) {
        g.last_now = now;
        g.clock_restarts = false;
    }
    if (g.state != GraphState::Running) {
        g.last_now = now;
        return;
    }
    if (g.finished) return;
    if (g.voice != nullptr) {
        u32 play = 0;
        u32 write = 0;
        if (GetSoundBufferPosition(g.voice, &play, &write)) {
            const u32 ring = kVoiceFrames * kDeviceFrameBytes;
            // The distance moved round the ring since the last round: from the three-quarter mark
            // to the one-quarter mark is (1/4 + 1 - 3/4) of a ring, half a second. Rounds must
            // come less than a second apart, or a full turn goes uncounted.
            g.played += ((play + ring - g.last_play) % ring) / kDeviceFrameBytes;
            g.last_play = play;
        }
    } else {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to
        // 10 gives 16.
        g.played_ms += now - g.last_now;
    }
    g.last_now = now;
    MovieTime t = ClockOf(g);
    // Decodes on while no later picture is waiting or the voice is less than a quarter second
    // ahead. Pictures and sound come mixed in stream order, so filling the voice may also queue
    // pictures; the cap bounds that.
    while (!g.decoded_all && g.pending.size() < kMaxPendingFrames &&
           (g.pending.empty() || g.pending.back().time <= t || (g.voice != nullptr && g.written < g.played + kVoiceAhead))) {
        MovieFrame frame;
        MovieTime at = 0;
        switch (g.decoder->Next(&frame, &g.audio, &at)) {
            case MovieDecoder::Step::Video: g.pending.push_back(std::move(frame)); break;
            case MovieDecoder::Step::Audio: PlaceAudio(g, g.audio, at); break;
            case MovieDecoder::Step::End:
                g.decoded_all = true;
                g.audio_end = g.written;
                break;
            case MovieDecoder::Step::Error:
                g.decoded_all = g.failed = true;
                g.audio_end = g.written;
                break;
        }
    }
    // Past the sound: silence, so the ring never plays old sound again.
    if (g.voice != nullptr && g.written < g.played + kVoiceAhead) WriteVoice(g, nullptr, g.played + kVoiceAhead - g.written);
    bool changed = false;
    // Pictures that are late are skipped. With t at 1000000 and pictures at 400000, 800000 and
    // 1200000, the second is shown, the first is never published and the third waits.
    while (!g.pending.empty() && g.pending.front().time <= t) {
        g.shown = std::move(g.pending.front());
        g.pending.pop_front();
        g.has_shown = true;
        changed = true;
    }
    if (changed) PublishPicture(g);
    // What was decoded before a failure still plays; then the end, or the abort.
    if (g.decoded_all && g.pending.empty() && (g.voice == nullptr || g.played >= g.audio_end)) {
        g.finished = true;
        QueueEvent(g, g.failed ? EC_ERRORABORT : EC_COMPLETE);
    }
}

}  // namespace

// Affects graphs created afterwards; an existing graph keeps the decoder it was given.
void SetMovieDecoderFactory(MovieDecoderFactory factory) { g_factory = factory; }

// Returns null without a factory or when the factory yields no decoder. The caller ends the graph
// with ReleaseFilterGraph.
FilterGraph* CreateFilterGraph() {
    if (g_factory == nullptr) return nullptr;
    std::unique_ptr<MovieDecoder> decoder = g_factory();
    if (!decoder) return nullptr;
    auto* graph = new FilterGraph;
    graph->decoder = std::move(decoder);
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    g_graphs.push_back(graph);
    return graph;
}

void ReleaseFilterGraph(FilterGraph* graph) {
    std::unique_lock<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return;
    g_graphs.erase(std::find(g_graphs.begin(), g_graphs.end(), graph));
    if (graph->voice != nullptr) {
        StopSoundBuffer(graph->voice);
        ReleaseSoundBuffer(graph->voice);
    }
    if (graph->visible) HidePicture();
    // The decoder reads through the source: it goes first.
    graph->decoder.reset();
    // Copied out because the graph is deleted before they are used. The source and the window are
    // let go after unlocking, so their own code does not run under g_lock.
    MovieSource* source = graph->source;
    const Hwnd window = graph->window;
    delete graph;
    hold.unlock();
    if (source != nullptr) source->Release();
    if (window != kNoWindow) DestroyWindow(window);
}

// A graph takes one source; a second is refused.
bool AddSourceFilter(FilterGraph* graph, MovieSource* source) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || source == nullptr || graph->source != nullptr) return false;
    source->AddRef();
    graph->source = source;
    return true;
}

bool RenderSourceOutput(FilterGraph* graph) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || graph->source == nullptr || graph->rendered) return false;
    // Only the stream type the decoder knows connects.
    if (std::strcmp(graph->source->MediaSubtype(), kMediaSubtypeMpeg1System) != 0) return false;
    // A failed open leaves `rendered` false, so rendering may be tried again.
    if (!graph->decoder->OpenSource(graph->source)) return false;
    return Render(*graph);
}

bool RenderFile(FilterGraph* graph, const char* path_sjis) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || path_sjis == nullptr || graph->rendered) return false;
    if (!graph->decoder->OpenFile(ResolvePath(path_sjis))) return false;
    return Render(*graph);
}

bool RunGraph(FilterGraph* graph) {
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        if (!Alive(graph) || !graph->rendered) return false;
        if (graph->state == GraphState::Running) return true;
        graph->state = GraphState::Running;
        graph->clock_restarts = true;
        // A finished graph keeps its voice silent here; it needs SetGraphPosition before it plays
        // again.
        if (graph->voice != nullptr && !graph->finished) PlaySoundBuffer(graph->voice, kPlayLooping);
    }
    // The renderer shows its window when the graph first runs.
    if (graph->window != kNoWindow && !graph->visible) PutVideoVisible(graph, true);
    if (HasBackend()) CurrentBackend().StartMoviePlayer(MoviePlayerRound);
    return true;
}

bool PauseGraph(FilterGraph* graph) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || !graph->rendered) return false;
    graph->state = GraphState::Paused;
    if (graph->voice != nullptr) StopSoundBuffer(graph->voice);
    return true;
}

// Does not rewind: the position stays where it was, as in PauseGraph. Unlike pausing, it also
// works on a graph not yet rendered.
bool StopGraph(FilterGraph* graph) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    graph->state = GraphState::Stopped;
    if (graph->voice != nullptr) StopSoundBuffer(graph->voice);
    return true;
}

GraphState GetGraphState(FilterGraph* graph) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return Alive(graph) ? graph->state : GraphState::Stopped;
}

bool SetGraphPosition(FilterGraph* graph, MovieTime position) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || !graph->rendered || position < 0) return false;
    // The seek comes first, so when it fails the old timeline stays untouched.
    if (!graph->decoder->Seek(position)) return false;
    ResetTimeline(*graph, position);
    return true;
}

bool GetGraphPosition(FilterGraph* graph, MovieTime* position) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || position == nullptr) return false;
    // The upper limit is the duration or the seek base, whichever is greater, so a seek to
    // 60000000 in a movie reporting 50000000 still reads back as 60000000. A graph not yet
    // rendered reads 0.
    const MovieTime duration = graph->rendered ? graph->decoder->Duration() : 0;
    *position = std::clamp<MovieTime>(ClockOf(*graph), 0, std::max<MovieTime>(duration, graph->base));
    return true;
}

bool PutGraphVolume(FilterGraph* graph, s32 volume) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || volume > kVolumeFull || volume < kVolumeSilent) return false;
    graph->volume = volume;
    if (graph->voice != nullptr) SetSoundBufferVolume(graph->voice, volume);
    return true;
}

bool SetGraphNotifyWindow(FilterGraph* graph, Hwnd hwnd, u32 message) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    graph->notify = hwnd;
    graph->notify_message = message;
    // Events queued before a window was set are announced now.
    if (!graph->events.empty() && hwnd != kNoWindow) {
        graph->notify_pending = true;
        g_notifications.store(true);
    }
    return true;
}

bool GetGraphEvent(FilterGraph* graph, s32* code, sptr* param1, sptr* param2, u32) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph) || graph->events.empty() || code == nullptr) return false;
    const GraphEvent e = graph->events.front();
    graph->events.pop_front();
    *code = e.code;
    if (param1 != nullptr) *param1 = e.param1;
    if (param2 != nullptr) *param2 = e.param2;
    return true;
}

// Nothing to free: QueueEvent stores zero for both parameters.
bool FreeGraphEventParams(FilterGraph* graph, s32, sptr, sptr) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return Alive(graph);
}

void NotifyGraphEvent(FilterGraph* graph, s32 code) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (Alive(graph)) QueueEvent(*graph, code);
}

// Works once per graph, and only after rendering. The window starts with no size at the owner's
// client origin; SetVideoWindowPosition gives it one.
bool PutVideoOwner(FilterGraph* graph, Hwnd owner) {
    if (!IsWindow(owner)) return false;
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        if (!Alive(graph) || !graph->rendered || graph->window != kNoWindow) return false;
        graph->owner = owner;
    }
    WindowClassDesc desc;
    desc.name = kVideoWindowClass;
    desc.proc = VideoWindowDefaultProc;
    RegisterWindowClass(desc);  // false once it is registered
    Point origin{0, 0};
    ClientToScreen(owner, &origin);
    const Hwnd window =
        CreateWindowRecord(0, kVideoWindowClass, "Movie", graph->style, origin.x, origin.y, 0, 0, owner, 0);
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    graph->window = window;
    return window != kNoWindow;
}

bool PutVideoWindowStyle(FilterGraph* graph, u32 style) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    graph->style = style;
    return graph->window == kNoWindow || SetWindowStyle(graph->window, style);
}

bool SetVideoWindowPosition(FilterGraph* graph, s32 x, s32 y, s32 width, s32 height) {
    Hwnd window = kNoWindow;
    Hwnd owner = kNoWindow;
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        if (!Alive(graph) || graph->window == kNoWindow || width <= 0 || height <= 0) return false;
        window = graph->window;
        owner = graph->owner;
    }
    // Window calls are made without g_lock, which is why the graph is checked again afterwards.
    Point origin{x, y};
    ClientToScreen(owner, &origin);
    SetWindowPos(window, ZOrder::Keep, origin.x, origin.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    // Kept in screen coordinates, the form MoviePicture carries, so PublishPicture copies it
    // unchanged.
    graph->place = Rect{origin.x, origin.y, origin.x + width, origin.y + height};
    graph->decoder->SetOutputSize(width, height);
    // Frames decoded at the old size are dropped; the next one comes sized.
    graph->pending.clear();
    // Shows the last picture at the new place at once, still with its old pixel size, until a
    // newly decoded one replaces it.
    if (graph->has_shown) PublishPicture(*graph);
    return true;
}

bool SetVideoWindowForeground(FilterGraph* graph, bool focus) {
    Hwnd window = VideoWindowOf(graph);
    if (window == kNoWindow) return false;
    SetWindowPos(window, ZOrder::Top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (focus) SetFocus(window);
    return true;
}

bool PutVideoVisible(FilterGraph* graph, bool visible) {
    Hwnd window = VideoWindowOf(graph);
    if (window == kNoWindow) return false;
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!Alive(graph)) return false;
    // Before the first picture, showing publishes only the place; the first due frame then makes
    // the picture appear.
    graph->visible = visible;
    if (visible)
        PublishPicture(*graph);
    else
        HidePicture();
    return true;
}

Hwnd VideoWindowOf(FilterGraph* graph) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return Alive(graph) ? graph->window : kNoWindow;
}

bool MoviePlayerRound() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // The result is false only when no graph exists; paused, stopped and finished graphs still
    // keep it true.
    if (g_graphs.empty()) return false;
    // Read once, so all graphs advance to the same moment.
    const u32 now = CurrentBackend().PlayerMilliseconds();
    for (FilterGraph* g : g_graphs) {
        if (g->rendered) Round(*g, now);
    }
    return true;
}

void DeliverMovieNotifications() {
    // The flag is cleared before the graphs are scanned, so an event queued after the scan raises
    // it again for the next poll.
    if (!g_notifications.exchange(false)) return;
    std::vector<std::pair<Hwnd, u32>> posts;
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        for (FilterGraph* g : g_graphs) {
            if (!g->notify_pending) continue;
            g->notify_pending = false;
            posts.emplace_back(g->notify, g->notify_message);
        }
    }
    // Posted after g_lock is released, from the list gathered above.
    for (const auto& [hwnd, message] : posts) PostMessage(hwnd, message, 0, 0);
}

bool TakeMoviePicture(u64 serial, MoviePicture* out) {
    std::lock_guard<std::mutex> hold(g_picture_lock);
    if (g_picture.serial == serial || out == nullptr) return false;
    *out = g_picture;
    return true;
}

s32 LiveFilterGraphs() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return static_cast<s32>(g_graphs.size());
}

// Graphs go first, because releasing a visible one still changes g_picture through HidePicture.
void ResetMovieService() {
    while (LiveFilterGraphs() > 0) ReleaseFilterGraph(g_graphs.front());
    g_notifications.store(false);
    std::lock_guard<std::mutex> hold(g_picture_lock);
    g_picture = MoviePicture{};
}

}  // namespace velmora::platform
