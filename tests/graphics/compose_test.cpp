// Frame composition and presentation on the headless backend, with the real
// main window and its paint: what is composed into "virtualbuf", which
// rectangles are invalidated and painted, what the window then shows, and
// the surface operations that end in a presentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/png.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/windows.h"
#include "support/archive_writer.h"
#include "support/engine_env.h"
#include "support/image_pixels.h"
#include "support/png_maker.h"
#include "support/random_image.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using platform::CanvasEvent;
using platform::CanvasEvents;
using platform::CanvasOp;

using testing::FillImage;
using testing::PixelAt;
using testing::SetPixelAt;
constexpr auto Pattern = testing::PatternColour;
constexpr auto Near = testing::NearColour;

const Image& Surface(s32 index) { return *SurfaceImage(index); }

// What the main window shows at (x, y), as 0x00RRGGBB.
u32 Shown(s32 x, s32 y) {
    const platform::WindowPicture* p = platform::GetWindowPicture(MainWindow);
    if (p == nullptr) return 0xDEADBEEF;
    return p->pixels[static_cast<size_t>(y) * p->width + x] & 0xFFFFFF;
}

std::vector<Rect> Events(CanvasOp op) {
    std::vector<Rect> out;
    for (const CanvasEvent& e : CanvasEvents())
        if (e.op == op && e.hwnd == MainWindow) out.push_back(e.rect);
    return out;
}

Rect UpdateRect() {
    Rect r;
    return platform::GetUpdateRect(MainWindow, &r) ? r : Rect{};
}

std::string Describe(const Rect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// The real main window, shown and painted once, over the three surfaces
// that composition reads and writes; mainbuf holds a pattern, backbuf and
// virtualbuf a plain colour each.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder (the game folder) is where the picture archives are.
        CopyText(GameFolder, sizeof GameFolder, env.game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        for (s32& id : VisibleWindowList) id = -1;
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) SetPixelAt(Surface(kSurfaceMainBuf), x, y, Pattern(x, y));
        FillImage(Surface(kSurfaceBackBuf), 0x204060);
        FillImage(Surface(kSurfaceVirtualBuf), 0x0A0B0C);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::UpdateWindow(MainWindow);
        platform::ClearCanvasEvents();
    }

    void TearDown() override {
        for (auto& image : owned_) ReleaseImage(image.get());
        for (TextWindow& w : TextWindowTable) w = TextWindow{};
        WaitIndicatorShown = 0;
        WaitIndicatorImage = Image{};
        FaceLayer = FaceLayerState{};
        DestroyAllSurfaces(MainWindow);
        platform::DestroyWindow(MainWindow);
        platform::ResetCanvas();
    }

    // A pool image of one colour, released at the end.
    Image Solid(s32 width, s32 height, s32 bpp, u32 colour) {
        owned_.push_back(std::make_unique<Image>());
        Image* image = owned_.back().get();
        EXPECT_EQ(CreateImage(image, width, height, bpp), 1);
        FillImage(*image, colour);
        return *image;
    }

    velmora::testing::EngineEnv env;
    std::vector<std::unique_ptr<Image>> owned_;
};

TEST_F(Screen, PresentRectComposesUploadsOneRowMoreAndPaintsWhenAsked) {
    struct Case {
        Rect r;  // x, y, width, height
        s32 repaint;
        Rect shown;  // what is invalidated and painted
        s32 result;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, 1, {0, 0, 800, 600}, 1},
        {{10, 20, 30, 40}, 1, {10, 20, 40, 61}, 1},
        {{10, 20, 30, 40}, 0, {10, 20, 40, 61}, 0},
        {{790, 590, 20, 20}, 1, {790, 590, 800, 600}, 1},
        {{-5, -5, 10, 10}, 1, {0, 0, 5, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.r) + (c.repaint ? " repaint" : ""));
        // The window shows plain virtualbuf again before each case.
        FillImage(Surface(kSurfaceVirtualBuf), 0x0A0B0C);
        platform::InvalidateRect(MainWindow, nullptr);
        platform::UpdateWindow(MainWindow);
        platform::ClearCanvasEvents();
        EXPECT_EQ(PresentRect(c.r.left, c.r.top, c.r.right, c.r.bottom, c.repaint), c.result);
        if (c.repaint) {
            EXPECT_EQ(Events(CanvasOp::Paint), std::vector<Rect>{c.shown});
            EXPECT_FALSE(platform::HasInvalidRegion(MainWindow));
        } else {
            EXPECT_TRUE(Events(CanvasOp::Paint).empty());
            EXPECT_EQ(UpdateRect(), c.shown);
            platform::UpdateWindow(MainWindow);
        }
        // The composed rectangle is the scene; the extra row is shown from
        // what virtualbuf held.
        const s32 x = std::max(c.r.left, 0), y = std::max(c.r.top, 0);
        EXPECT_EQ(PixelAt(Surface(kSurfaceVirtualBuf), x, y), Pattern(x, y));
        EXPECT_EQ(Shown(x, y), Pattern(x, y));
        if (c.shown.bottom < 600) {
            const s32 extra = c.shown.bottom - 1;
            EXPECT_EQ(Shown(x, extra), 0x0A0B0Cu);
            EXPECT_EQ(PixelAt(Surface(kSurfaceVirtualBuf), x, extra), 0x0A0B0Cu);
        }
        if (c.shown.left > 0) {
            EXPECT_EQ(Shown(c.shown.left - 1, y), 0x0A0B0Cu);
        }
    }
}

TEST_F(Screen, EmptyPresentationsDoNothing) {
    for (Rect r : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{5, 5, -3, 4}}) {
        EXPECT_EQ(PresentRect(r.left, r.top, r.right, r.bottom, 1), 0);
        EXPECT_EQ(InvalidateAndCopyToMain(MainWindow, kSurfaceMainBuf, r.left, r.top, r.right, r.bottom, 0, 0), 0);
    }
    EXPECT_TRUE(CanvasEvents().empty());
    EXPECT_FALSE(platform::HasInvalidRegion(MainWindow));
    EXPECT_EQ(PixelAt(Surface(kSurfaceVirtualBuf), 6, 6), 0x0A0B0Cu);
}

// Byte-wise floor((a + b) / 2).
u32 Mean(u32 a, u32 b) { return (a & b & 0x010101) + (a >> 1 & 0x7F7F7F) + (b >> 1 & 0x7F7F7F); }

// Red laid over at alpha 127: d + floor((s - d) * 127 / 256) per byte, the
// difference signed.
u32 TowardRed(u32 d) {
    auto blend = [](u32 from, u32 to) { return static_cast<u32>(s32(from) + ((s32(to) - s32(from)) * 127 >> 8)); };
    return blend(d >> 16 & 0xFF, 0xFF) << 16 | blend(d >> 8 & 0xFF, 0) << 8 | blend(d & 0xFF, 0);
}

TEST_F(Screen, SourceSelectors) {
    const Image& dst = Surface(kSurfaceVirtualBuf);
    const u32 m = Pattern(100, 50);
    struct Case {
        s32 selector;
        s32 mix;
        u32 inside;   // at (100, 50), inside the rectangle
        u32 outside;  // at (0, 0)
    };
    const Case cases[] = {
        {kComposeMainBuf, 0, m, 0x0A0B0C},
        {kComposeBackBuf, 0, 0x204060, 0x0A0B0C},
        // The mix covers the whole image.
        {kComposeBackBuf, 1, Mean(m, 0x204060), Mean(Pattern(0, 0), 0x204060)},
        // Script colour 13 is red; the fill covers the whole image.
        {13, 0, 0xFF0000, 0xFF0000},
        {13, 1, TowardRed(m), TowardRed(0x0A0B0C)},
        // An index that is no script colour, or no selector, draws nothing.
        {28, 0, 0x0A0B0C, 0x0A0B0C},
        {-3, 0, 0x0A0B0C, 0x0A0B0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector) + (c.mix ? " mixed" : ""));
        FillImage(dst, 0x0A0B0C);
        ComposeFrame(dst, c.selector, c.mix, Point{100, 50}, Size{20, 10});
        EXPECT_EQ(PixelAt(dst, 100, 50), c.inside);
        EXPECT_EQ(PixelAt(dst, 0, 0), c.outside);
    }
    // The mainbuf copy stays inside the rectangle.
    FillImage(dst, 0);
    ComposeFrame(dst, kComposeMainBuf, 0, Point{100, 50}, Size{20, 10});
    EXPECT_EQ(PixelAt(dst, 119, 59), Pattern(119, 59));
    EXPECT_EQ(PixelAt(dst, 120, 59), 0u);
    EXPECT_EQ(PixelAt(dst, 119, 60), 0u);
}

TEST_F(Screen, OverlaysInOrderClippedToTheRectangle) {
    // Window 2 under window 0; both hold an opaque text layer, and the face
    // overlaps window 0's corner.
    TextWindowTable[2] = TextWindow{1, 0, 0, Solid(30, 30, 4, 0xFF00FF00)};
    TextWindowTable[0] = TextWindow{0, 10, 10, Solid(30, 30, 4, 0xFFFF0000)};
    VisibleWindowList[0] = 2;
    VisibleWindowList[1] = 0;
    VisibleWindowList[2] = -1;
    VisibleWindowList[3] = 4;  // after the end mark: not drawn
    TextWindowTable[4] = TextWindow{0, 0, 0, Solid(40, 40, 4, 0xFFFFFFFF)};
    FaceLayer.image = Solid(5, 5, 4, 0xFF0000FF);
    FaceLayer.x = FaceLayer.y = 0;
    FaceLayer.width = FaceLayer.height = 5;
    const Image& dst = Surface(kSurfaceVirtualBuf);

    struct Case {
        s32 face_hidden;
        Point probe;
        u32 expect;
    };
    const Case cases[] = {
        {1, {5, 5}, 0x00FF00},    // window 2 alone
        {1, {15, 15}, 0xFF0000},  // window 0 over window 2
        {1, {3, 3}, 0x00FF00},    // the face is hidden
        {0, {3, 3}, 0x0000FF},    // the face over the windows
        {0, {45, 45}, Pattern(45, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("probe " + std::to_string(c.probe.x) + "," + std::to_string(c.probe.y));
        FaceLayer.hidden = c.face_hidden;
        ComposeFrame(dst, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        EXPECT_TRUE(Near(PixelAt(dst, c.probe.x, c.probe.y), c.expect));
    }
    // Composing a small rectangle draws the overlays inside it only.
    FillImage(dst, 0);
    ComposeFrame(dst, kComposeMainBuf, 0, Point{12, 12}, Size{2, 2});
    EXPECT_TRUE(Near(PixelAt(dst, 12, 12), 0xFF0000u));
    EXPECT_EQ(PixelAt(dst, 14, 14), 0u);
    EXPECT_EQ(PixelAt(dst, 11, 12), 0u);
}

TEST_F(Screen, WaitIndicatorOnlyOnTheCurrentWindow) {
    // Style 0 puts the indicator at (766, 125) of the window, style 1 at (606, 182).
    TextWindowTable[0] = TextWindow{0, 0, 449, Image{}};
    TextWindowTable[2] = TextWindow{1, 0, 360, Image{}};
    VisibleWindowList[0] = 0;
    VisibleWindowList[1] = 2;
    WaitIndicatorImage = Solid(4, 4, 4, 0xFF123456);
    const Image& dst = Surface(kSurfaceVirtualBuf);
    struct Case {
        s32 current;
        s32 shown;
        bool on0;
        bool on2;
    };
    for (const Case& c : {Case{0, 1, true, false}, Case{2, 1, false, true}, Case{0, 0, false, false}}) {
        SCOPED_TRACE("current " + std::to_string(c.current) + " shown " + std::to_string(c.shown));
        CurrentTextWindow = c.current;
        WaitIndicatorShown = c.shown;
        ComposeFrame(dst, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        EXPECT_EQ(bool(Near(PixelAt(dst, 767, 575), 0x123456u)), c.on0);
        EXPECT_EQ(bool(Near(PixelAt(dst, 607, 543), 0x123456u)), c.on2);
    }
    CurrentTextWindow = 0;
}

TEST_F(Screen, CopyToMainPresentsTheCopiedRectangle) {
    ASSERT_EQ(CreateSurface(MainWindow, 900, 700, 24, kSurfaceCgBuf), 1);
    FillImage(Surface(kSurfaceCgBuf), 0x445566);
    struct Case {
        s32 index;
        Rect r;  // x, y, width, height
        Point from;
        u32 expect;
        Rect painted;
    };
    const Case cases[] = {
        // From mainbuf at its own place: nothing to copy, the rectangle is presented.
        {kSurfaceMainBuf, {30, 40, 10, 10}, {30, 40}, Pattern(30, 40), {30, 40, 40, 51}},
        {kSurfaceCgBuf, {30, 40, 10, 10}, {850, 650}, 0x445566, {30, 40, 40, 51}},
        // Reaching past the canvas: only the canvas is invalidated and painted.
        {kSurfaceCgBuf, {780, 590, 50, 50}, {0, 0}, 0x445566, {780, 590, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("surface " + std::to_string(c.index) + " " + Describe(c.r));
        platform::ClearCanvasEvents();
        EXPECT_EQ(InvalidateAndCopyToMain(MainWindow, c.index, c.r.left, c.r.top, c.r.right, c.r.bottom, c.from.x,
                                          c.from.y),
                  1);
        EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), c.r.left, c.r.top), c.expect);
        EXPECT_EQ(Shown(c.r.left, c.r.top), c.expect);
        EXPECT_EQ(Events(CanvasOp::Paint), std::vector<Rect>{c.painted});
    }
}

TEST_F(Screen, DrawImageIntoBackbufDoesNotPresent) {
    const Image picture = Solid(8, 8, 3, 0x112233);
    EXPECT_EQ(DrawImageToSurfaceAndPresent(MainWindow, kSurfaceBackBuf, picture, 5, 5, 8, 8, 0, 0, 0, 1), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 5, 5), 0x112233u);
    EXPECT_TRUE(CanvasEvents().empty());
    EXPECT_FALSE(platform::HasInvalidRegion(MainWindow));

    EXPECT_EQ(DrawImageToSurfaceAndPresent(MainWindow, kSurfaceMainBuf, picture, 5, 5, 8, 8, 0, 0, 0, 1), 1);
    EXPECT_EQ(Shown(5, 5), 0x112233u);
    EXPECT_EQ(Events(CanvasOp::Paint), (std::vector<Rect>{Rect{5, 5, 13, 14}}));
}

TEST_F(Screen, ClearSurfaceBlackensTheCanvasAreaAndPresentsMainbuf) {
    ASSERT_EQ(CreateSurface(MainWindow, 900, 700, 24, kSurfaceCgBuf), 1);
    FillImage(Surface(kSurfaceCgBuf), 0x445566);
    ScreenBlanked = 0;
    EXPECT_EQ(ClearSurface(MainWindow, kSurfaceCgBuf), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 799, 599), 0u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 800, 599), 0x445566u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 799, 600), 0x445566u);
    EXPECT_TRUE(CanvasEvents().empty());
    EXPECT_EQ(ScreenBlanked, 1);

    ScreenBlanked = 0;
    EXPECT_EQ(ClearSurface(MainWindow, kSurfaceMainBuf), 1);
    EXPECT_EQ(Events(CanvasOp::Paint), (std::vector<Rect>{Rect{0, 0, 800, 600}}));
    EXPECT_EQ(Shown(400, 300), 0u);
    EXPECT_EQ(ScreenBlanked, 1);
    EXPECT_EQ(ClearSurface(MainWindow, kSurfaceCount), 0);
}

TEST_F(Screen, FillSurfaceRectFillsSurfacesAndTheWindow) {
    // COLORREF 0x00BBGGRR.
    EXPECT_EQ(FillSurfaceRect(MainWindow, kSurfaceBackBuf, 10, 10, 20, 20, 0x00332211), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 10, 10), 0x112233u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 20, 10), 0x204060u);

    ASSERT_EQ(CreateSurface(MainWindow, 16, 16, 8, 40), 1);
    EXPECT_EQ(FillSurfaceRect(MainWindow, 40, 0, 0, 8, 16, 0x00F0F0F0), 1);
    EXPECT_EQ(FillSurfaceRect(MainWindow, 40, 8, 0, 16, 16, 0x00000080), 1);
    EXPECT_EQ(PixelAt(Surface(40), 0, 0), 255u);
    EXPECT_EQ(PixelAt(Surface(40), 8, 0), 0u);

    // Index 56 is the window itself, cut to its client area.
    EXPECT_EQ(FillSurfaceRect(MainWindow, kWindowSurface, 790, -5, 900, 3, 0x00332211), 1);
    EXPECT_EQ(Shown(795, 0), 0x112233u);
    EXPECT_EQ(Events(CanvasOp::Fill), (std::vector<Rect>{Rect{790, 0, 800, 3}}));
    EXPECT_EQ(FillSurfaceRect(MainWindow, 57, 0, 0, 8, 8, 0), 0);
}

TEST_F(Screen, HalfFadeToAColour) {
    const Image source = Solid(4, 2, 3, 0xC83264);  // (B, G, R) = (100, 50, 200)
    const Image out = Solid(4, 2, 3, 0);
    struct Case {
        s32 colour;
        s32 result;
        u32 expect;
    };
    const Case cases[] = {
        {0, 1, 0x490000},   // every byte less 127: (0, 0, 73)
        {15, 1, 0xFFB1E3},  // every byte plus 127, at most 255
        {28, 0, 0},         // no such colour: nothing written
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour));
        FillImage(out, 0);
        EXPECT_EQ(HalfFadeImageToColour(out, source, c.colour), c.result);
        EXPECT_EQ(PixelAt(out, 3, 1), c.expect);
    }
    // Another colour is laid over at alpha 127, as the mixed colour selector.
    EXPECT_EQ(HalfFadeImageToColour(out, source, 16), 1);
    const Image composed = Solid(4, 2, 3, 0xC83264);
    FillImageRect(composed, Rect{0, 0, 4, 2}, ColourRefToArgb(ScriptColour(16), 127), BlendMode::Blend);
    EXPECT_EQ(PixelAt(out, 0, 0), PixelAt(composed, 0, 0));
    // A source smaller than the destination is not read past its end.
    const Image small = Solid(2, 2, 3, 0x010101);
    EXPECT_EQ(HalfFadeImageToColour(out, small, 0), 0);
}

TEST_F(Screen, SaveListSlotsGetTheEmptyThumbnail) {
    ASSERT_EQ(CreateSurface(MainWindow, 1600, 120, 24, kSurfaceSaveListBuf), 1);
    FillImage(Surface(kSurfaceSaveListBuf), 0x010203);
    // Part picture 42 of pall0.dat: a 150 x 100 RGB picture.
    testing::PngPicture thumb = testing::PatternPicture(150, 100, PNG_COLOR_TYPE_RGB);
    const std::vector<u8> png = testing::EncodePng(thumb);
    testing::ArchiveWriter archive;
    for (s32 i = 0; i <= 42; ++i) archive.Add(testing::EntryWithHead(0x08, static_cast<u32>(png.size()), png));
    ASSERT_TRUE(archive.WriteTo(env.game_folder() + "/pall0.dat"));

    env->QueueBoxAnswer(platform::IDCANCEL);  // should the archive not be found
    EXPECT_EQ(FillSaveListSlots(MainWindow, kSurfaceSaveListBuf), 1);
    const Image& strip = Surface(kSurfaceSaveListBuf);
    const u8* s = thumb.samples.data() + 7 * thumb.RowBytes() + 9 * 3;
    const u32 expect = u32{s[0]} << 16 | u32{s[1]} << 8 | s[2];
    for (s32 slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(PixelAt(strip, slot * 160 + 9, 7), expect) << "slot " << slot;
        EXPECT_EQ(PixelAt(strip, slot * 160 + 155, 7), 0x010203u) << "slot " << slot;
    }
    EXPECT_EQ(PixelAt(strip, 9, 110), 0x010203u);
    EXPECT_TRUE(env->Boxes().empty());
}

TEST_F(Screen, WindowPictureSavesAsPng) {
    ASSERT_EQ(PresentRect(0, 0, 800, 600, 1), 1);
    const std::string path = env.root() + "/shown.png";
    ASSERT_TRUE(platform::SaveWindowPicturePng(MainWindow, path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<u8> bytes;
    for (int ch; (ch = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<u8>(ch));
    std::fclose(f);
    Image image;
    ASSERT_EQ(DecodePngToImage(platform::kNoWindow, "shown.png", bytes.data(), bytes.size(), &image), 1);
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    for (Point p : {Point{0, 0}, Point{799, 0}, Point{123, 456}, Point{799, 599}})
        EXPECT_EQ(PixelAt(image, p.x, p.y), Pattern(p.x, p.y)) << p.x << "," << p.y;
    ReleaseImage(&image);
    EXPECT_FALSE(platform::SaveWindowPicturePng(platform::kNoWindow, path));
}

}  // namespace
}  // namespace velmora
