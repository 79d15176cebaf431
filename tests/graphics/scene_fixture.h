// The scene on the headless backend: the real main window over the scene
// surfaces, picture archives written by the test, and a backend that notes
// what the window shows at chosen points every time the engine pumps.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "platform/windows.h"
#include "support/engine_env.h"
#include "support/scene_pictures.h"
#include "text/text_windows.h"

namespace velmora::scene_test {

// 0x00RRGGBB of a 24 or 32-bit image at top-down (x, y); 0xAARRGGBB for 32-bit.
inline u32 PixelAt(const Image& image, s32 x, s32 y) {
    const u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    u32 v = 0;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) v |= u32{p[i]} << (8 * i);
    return v;
}

inline void SetPixelAt(const Image& image, s32 x, s32 y, u32 v) {
    u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A different colour at every pixel of the canvas.
inline u32 Pattern(s32 x, s32 y) {
    return static_cast<u32>((x * 7 + y * 3) & 0xFF) << 16 | static_cast<u32>(x & 0xFF) << 8 |
           static_cast<u32>(y & 0xFF);
}

inline const Image& Surface(s32 index) { return *SurfaceImage(index); }

// What the main window shows at (x, y), 0x00RRGGBB.
inline u32 Shown(s32 x, s32 y) {
    const platform::WindowPicture* p = platform::GetWindowPicture(MainWindow);
    if (p == nullptr) return 0xDEADBEEF;
    return p->pixels[static_cast<size_t>(y) * p->width + x] & 0xFFFFFF;
}

// Notes the window's pixels at the probe points on every poll.
class SamplingBackend : public platform::HeadlessBackend {
public:
    struct Sample {
        u32 time = 0;
        std::vector<u32> pixels;
    };
    explicit SamplingBackend(const Options& options) : HeadlessBackend(options) {}

    std::vector<Point> probes;
    std::vector<Sample> samples;
    // Called on every poll as well, for what the probes cannot see.
    std::function<void(u32 time)> on_poll;
    // Also note the probes at every change of the window, not only at polls.
    bool sample_changes = false;

    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (on_poll) on_poll(Now());
        Note();
        HeadlessBackend::PollEvents(out);
    }
    void CanvasChanged(platform::Hwnd hwnd, const Rect& rect, const u32* pixels, s32 pitch) override {
        if (sample_changes && hwnd == MainWindow) Note();
        HeadlessBackend::CanvasChanged(hwnd, rect, pixels, pitch);
    }

private:
    void Note() {
        if (probes.empty() || platform::GetWindowPicture(MainWindow) == nullptr) return;
        Sample s{Now(), {}};
        for (const Point& p : probes) s.pixels.push_back(Shown(p.x, p.y));
        samples.push_back(std::move(s));
    }
};

class SceneTest : public ::testing::Test {
protected:
    // Effects that run on the clock without sleeping need a read quantum; a
    // start shortly before 2^32 makes the timed ones cross the wrap.
    explicit SceneTest(u32 read_quantum = 0, u32 start_ms = 0) : screen(Clock(read_quantum, start_ms)) {}

    static platform::HeadlessBackend::Options Clock(u32 read_quantum, u32 start_ms) {
        platform::HeadlessBackend::Options o;
        o.read_quantum = read_quantum;
        o.start_ms = start_ms;
        return o;
    }

    void SetUp() override {
        platform::SetBackend(&screen);
        CopyText(GameFolder, sizeof GameFolder, env.game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(with_timer_ ? CreateMainWindowAndTimer() : CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf, kSurfaceCgBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        for (s32& id : VisibleWindowList) id = -1;
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::UpdateWindow(MainWindow);
        platform::ClearCanvasEvents();
    }

    void TearDown() override {
        for (TextWindow& w : TextWindowTable) w = TextWindow{};
        for (Image& image : owned_) ReleaseImage(&image);
        DestroyAllSurfaces(MainWindow);
        platform::DestroyWindow(MainWindow);
        platform::ResetCanvas();
        platform::SetBackend(&env.backend());
    }

    std::string Game(const std::string& name) const { return env.game_folder() + "/" + name; }

    void FillSurface(s32 index, u32 colour) {
        const Image& s = Surface(index);
        FillImageRect(s, Rect{0, 0, s.width, s.height}, colour | 0xFF000000u, BlendMode::Copy);
    }

    void PatternSurface(s32 index) {
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) SetPixelAt(Surface(index), x, y, Pattern(x, y));
    }

    // A pool image of one colour, released at the end.
    Image Solid(s32 width, s32 height, s32 bpp, u32 colour) {
        Image image;
        EXPECT_EQ(CreateImage(&image, width, height, bpp), 1);
        FillImageRect(image, Rect{0, 0, width, height}, colour, BlendMode::Copy);
        owned_.push_back(image);
        return image;
    }

    std::vector<Rect> PaintRects() const {
        std::vector<Rect> out;
        for (const platform::CanvasEvent& e : platform::CanvasEvents())
            if (e.op == platform::CanvasOp::Paint && e.hwnd == MainWindow) out.push_back(e.rect);
        return out;
    }

    testing::EngineEnv env;
    SamplingBackend screen;
    bool with_timer_ = false;
    std::vector<Image> owned_;
};

}  // namespace velmora::scene_test
