// PNG decoding of 800 x 600 pictures through the engine, timed beside libpng
// called directly on the same bytes in the same run (ours_us, libpng_us,
// ratio = ours / libpng; near 1 means the glue costs nothing), and the
// presentation of the full canvas on the headless backend.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "frame/engine_state.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/png.h"
#include "graphics/surfaces.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/windows.h"
#include "support/png_maker.h"

namespace {

using namespace velmora;

// A picture-like mix: smooth gradients with some noise, so that the
// compressed size is that of a real background rather than of flat colour.
std::vector<u8> Picture(int colour_type) {
    testing::PngPicture p = testing::PatternPicture(800, 600, colour_type);
    u32 noise = 12345;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // The sum cannot wrap a byte: at most 63 + 127 + 15 = 205. In RGB, 2400 samples make one
        // row, so the middle term is the row number modulo 128; RGBA rows hold 3200, so there it
        // also steps inside a row. The noise takes the top four bits because the low bits of such
        // a generator repeat quickly.
        p.samples[i] = static_cast<u8>(p.samples[i] / 4 + (i / 2400) % 128 + (noise >> 28));
    }
    return testing::EncodePng(p);
}

// A cursor over PNG bytes it does not own; offset never passes size, which keeps the subtraction
// in Read from wrapping.
struct Source {
    const u8* data;
    size_t size;
    size_t offset;
};

// The read callback for libpng. On short input png_error does not return: it jumps to the setjmp
// in DecodeDirect, so the copy never runs past the end.
void Read(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->offset) png_error(png, "short");
    std::memcpy(out, s->data + s->offset, n);
    s->offset += n;
}

// libpng alone: the same transform into a buffer made once.
bool DecodeDirect(png_structp png, png_infop info, Source* source, std::vector<u8>* pixels,
                  std::vector<png_bytep>* rows) {
    // Errors raised by the libpng calls below come back here as a non-zero value, so this must
    // stand before them. The structures and both vectors belong to the caller, so the jump skips
    // no cleanup.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_read_fn(png, source, &Read);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const size_t bpp = png_get_channels(png, info);
    // Rows are padded to a multiple of four bytes: 800 RGB pixels give 2400 and stay so, while 801
    // would give 2403 and become 2404.
    const size_t stride = (w * bpp + 3) & ~size_t{3};
    pixels->resize(stride * h);
    rows->resize(h);
    // Rows are stored bottom-up: with 600 rows, row 0 goes to stride * 599 and row 599 to the
    // start.
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = pixels->data() + stride * (h - 1 - y);
    // Has to be set before the rows are read, since it changes the bytes written: blue first.
    png_set_bgr(png);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_DecodePng_vs_Libpng(benchmark::State& state) {
    const int type = state.range(0) != 0 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const std::vector<u8> bytes = Picture(type);
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    std::vector<u8> pixels;
    std::vector<png_bytep> rows;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        Image image;
        auto t0 = std::chrono::steady_clock::now();
        const s32 ok = DecodePngToImage(platform::kNoWindow, "bench", bytes.data(), bytes.size(), &image);
        const double t = Seconds(t0);
        ours += t;
        // Under manual time this alone is what the library reports; the libpng half shows up just
        // in the counters.
        state.SetIterationTime(t);
        if (ok == 0) state.SkipWithError("the engine did not decode the picture");
        ReleaseImage(&image);

        t0 = std::chrono::steady_clock::now();
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Source source{bytes.data(), bytes.size(), 0};
        const bool direct = DecodeDirect(png, info, &source, &pixels, &rows);
        // Runs on success and on failure alike, as DecodeDirect frees neither structure; creation
        // and destruction both count towards libpng's time.
        png_destroy_read_struct(&png, &info, nullptr);
        theirs += Seconds(t0);
        if (!direct) state.SkipWithError("libpng did not decode the picture");
        benchmark::DoNotOptimize(pixels.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["libpng_us"] = theirs / n * 1e6;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel(type == PNG_COLOR_TYPE_RGB ? "RGB" : "RGBA");
    FreeAllImages();
    // The backend is a local object, so its pointer is cleared before the function returns.
    platform::SetBackend(nullptr);
}
BENCHMARK(BM_DecodePng_vs_Libpng)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Composing the whole canvas into virtualbuf and painting it into the window.
void BM_PresentFullCanvas(benchmark::State& state) {
    platform::HeadlessBackend backend;
    platform::ResetPlatform();
    platform::SetBackend(&backend);
    platform::WindowClassDesc desc;
    desc.name = "bench";
    desc.proc = [](platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) -> platform::sptr {
        if (message == platform::WM_PAINT) return PaintFromSurface(hwnd, kSurfaceVirtualBuf, 0, 0, 800, 600, 0, 0);
        return platform::DefWindowProc(hwnd, message, wparam, lparam);
    };
    platform::RegisterWindowClass(desc);
    MainWindow = platform::CreateWindowRecord(0, "bench", "bench", platform::WS_POPUP, 0, 0, 800, 600,
                                              platform::kNoWindow, 0);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    for (s32 index : {kSurfaceMainBuf, kSurfaceVirtualBuf}) CreateSurface(MainWindow, 800, 600, 24, index);
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    for (s64 i = 0; i < ImageByteSize(main); ++i) main.bits[i] = static_cast<u8>(i * 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PresentRect(0, 0, 800, 600, 1));
        // There is no manual time here, so clearing the events is part of the measured iteration.
        platform::ClearCanvasEvents();
    }
    // Surfaces go first, while the window they were created for still exists.
    DestroyAllSurfaces(MainWindow);
    platform::ResetCanvas();
    platform::ResetPlatform();
    platform::SetBackend(nullptr);
}
BENCHMARK(BM_PresentFullCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
