// The movie service: a filter graph that plays one MPEG-1 system stream into
// a child video window of its owner and a movie voice of the sound mixer.
// Its meaning lives here once: graph states, positions in 100 ns units,
// volume in hundredths of a decibel, events taken by GetEvent and announced
// to a window by a posted message, and the video window. A decoder (FFmpeg,
// in the real backend) only turns bytes into frames and samples; the
// backend's player calls MoviePlayerRound, on its own thread or, headless,
// as the virtual clock moves.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

// Positions and durations in 100 ns units.
using MovieTime = s64;
constexpr MovieTime kMovieTimePerMs = 10000;

// Graph events.
constexpr s32 EC_COMPLETE = 1;
constexpr s32 EC_USERABORT = 2;
constexpr s32 EC_ERRORABORT = 3;

constexpr const char* kMediaSubtypeMpeg1System = "MPEG1System";

// The bytes of a movie as a source filter offers them. Reads may come from
// the player's thread.
class MovieSource {
public:
    virtual ~MovieSource() = default;
    // Bytes read into `buffer` from `position` on: 0 at the end, -1 on error.
    virtual s32 ReadAt(s64 position, u8* buffer, s32 count) = 0;
    virtual s64 Length() = 0;
    virtual const char* MediaSubtype() const = 0;
    virtual u32 AddRef() = 0;
    // Destroys the source when the last reference goes.
    virtual u32 Release() = 0;
};

// A decoded picture, 0xFFRRGGBB rows without gap, at the output size.
struct MovieFrame {
    MovieTime time = 0;
    s32 width = 0;
    s32 height = 0;
    std::vector<u32> pixels;
};

// The decoder a graph renders through.
class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;
    // Opens an MPEG-1 system stream; false when the demuxer cannot read it
    // or it holds no video.
    virtual bool OpenSource(MovieSource* source) = 0;
    virtual bool OpenFile(const std::string& native_path) = 0;
    virtual bool HasAudio() const = 0;
    virtual MovieTime Duration() const = 0;
    // Pictures come scaled to this size.
    virtual void SetOutputSize(s32 width, s32 height) = 0;
    enum class Step : u8 { Video, Audio, End, Error };
    // The next piece in stream order: a frame, or audio (44100 Hz, 16-bit
    // stereo, interleaved) starting at `*audio_time`.
    virtual Step Next(MovieFrame* frame, std::vector<s16>* audio, MovieTime* audio_time) = 0;
    // Moves so that the next frame is the one showing at `time`.
    virtual bool Seek(MovieTime time) = 0;
};

using MovieDecoderFactory = std::unique_ptr<MovieDecoder> (*)();
// The backend's decoder; without one no graph renders.
void SetMovieDecoderFactory(MovieDecoderFactory factory);

enum class GraphState : u8 { Stopped, Paused, Running };

class FilterGraph;

// IGraphBuilder.
FilterGraph* CreateFilterGraph();
// Stops the graph, destroys its video window and releases its source.
void ReleaseFilterGraph(FilterGraph* graph);
bool AddSourceFilter(FilterGraph* graph, MovieSource* source);
// Renders the output of the source filter added before.
bool RenderSourceOutput(FilterGraph* graph);
// Renders a file (CP932 path, as the file layer resolves it).
bool RenderFile(FilterGraph* graph, const char* path_sjis);
// IMediaControl.
bool RunGraph(FilterGraph* graph);
bool PauseGraph(FilterGraph* graph);
bool StopGraph(FilterGraph* graph);
GraphState GetGraphState(FilterGraph* graph);
// IMediaSeeking, media time: an absolute current position, stop unchanged.
bool SetGraphPosition(FilterGraph* graph, MovieTime position);
bool GetGraphPosition(FilterGraph* graph, MovieTime* position);
// IBasicAudio: hundredths of a decibel, -10000 to 0.
bool PutGraphVolume(FilterGraph* graph, s32 volume);
// IMediaEventEx: `message` is posted to `hwnd` when events are queued; each
// GetGraphEvent takes one (the timeout is 0: none waits).
bool SetGraphNotifyWindow(FilterGraph* graph, Hwnd hwnd, u32 message);
bool GetGraphEvent(FilterGraph* graph, s32* code, sptr* param1, sptr* param2, u32 timeout_ms);
bool FreeGraphEventParams(FilterGraph* graph, s32 code, sptr param1, sptr param2);
// Queues an event as a filter would (tests).
void NotifyGraphEvent(FilterGraph* graph, s32 code);

// IVideoWindow: the renderer's window, a child of its owner once owned; its
// position is in the owner's client coordinates.
bool PutVideoOwner(FilterGraph* graph, Hwnd owner);
bool PutVideoWindowStyle(FilterGraph* graph, u32 style);
bool SetVideoWindowPosition(FilterGraph* graph, s32 x, s32 y, s32 width, s32 height);
bool SetVideoWindowForeground(FilterGraph* graph, bool focus);
bool PutVideoVisible(FilterGraph* graph, bool visible);
Hwnd VideoWindowOf(FilterGraph* graph);

// One round of the player: decodes ahead, feeds the movie voice and shows the
// frame due on the audio clock (the platform clock without sound). False
// when no graph runs any more.
bool MoviePlayerRound();
// Makes the window thread post the notifications of events queued by the
// player (called by every poll of the queue).
void DeliverMovieNotifications();

// The picture of a shown video window, for a backend drawing it (any thread).
struct MoviePicture {
    bool shown = false;
    Rect place;  // screen coordinates
    u64 serial = 0;  // counts up with every frame
    MovieFrame frame;
};
// Copies the current picture when its serial differs from `*serial`.
bool TakeMoviePicture(u64 serial, MoviePicture* out);

// Graphs alive (tests).
s32 LiveFilterGraphs();
void ResetMovieService();

}  // namespace velmora::platform
