#include "graphics/rotate_blur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/blit.h"
#include "graphics/raster_path.h"

// The vector rows: SSE2, and SSSE3 for the blur, each taken only when the
// raster path chosen at run time allows it; bit for bit the scalar rows'.
#if defined(__SSE2__)
#include <tmmintrin.h>
#define VELMORA_VECTOR_ROWS 1
#endif

namespace velmora {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// 16.16 fixed point, truncated toward zero.
s32 Fixed(double v) { return static_cast<s32>(v * 65536.0); }

bool SameLayout(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.bytesPerPixel == b.bytesPerPixel;
}

bool UseScalar() { return CurrentRasterPath() == RasterPath::Scalar; }

// --- rotation --------------------------------------------------------------

s64 FloorDiv(s64 a, s64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
s64 CeilDiv(s64 a, s64 b) { return -FloorDiv(-a, b); }

struct Span64 {
    s64 first, end;
};

// The steps i in [0, n) for which p + i * step (16.16) lies in [0, size).
Span64 Inside(s64 p, s64 step, s64 size, s64 n) {
    const s64 last = size * 65536 - 1;
    s64 lo, hi;
    if (step == 0) {
        if (p < 0 || p > last) return {0, 0};
        lo = 0, hi = n - 1;
    } else if (step > 0) {
        lo = CeilDiv(-p, step), hi = FloorDiv(last - p, step);
    } else {
        lo = CeilDiv(p - last, -step), hi = FloorDiv(p, -step);
    }
    return {std::max<s64>(lo, 0), std::min<s64>(hi + 1, n)};
}

// --- box blur --------------------------------------------------------------

// Walks x = 0 ... width - 1 in the stretches where the running sum takes
// pixel x + r in (x < width - r - 1) and gives pixel x - r back (x >= r),
// so the inner loops carry no tests. The sum starts with pixels 0 ... r - 1,
// never the last pixel of the row, so that no window reaches outside the
// row however narrow it is.
template <class Step>
void BlurStretches(s32 width, s32 r, Step&& step) {
    const s32 addEnd = std::clamp(width - r - 1, 0, width);
    const s32 subStart = std::min(width, r);
    const s32 lo = std::min(addEnd, subStart), hi = std::max(addEnd, subStart);
    step.template operator()<false, true>(0, lo);
    if (addEnd > subStart) {
        step.template operator()<true, true>(lo, hi);
    } else {
        step.template operator()<false, false>(lo, hi);
    }
    step.template operator()<true, false>(hi, width);
}

s32 FirstWindow(s32 width, s32 r) { return std::min(r, width - 1); }

u16 AddSat(u16 a, u32 b) { return static_cast<u16>(std::min<u32>(u32{a} + b, 0xFFFF)); }
u16 SubSat(u16 a, u32 b) { return static_cast<u16>(a > b ? a - b : 0); }

// High half of the signed 16-bit product, clamped to a byte.
u8 ScaleSum(u16 sum, s16 m) {
    const s32 v = (static_cast<s32>(static_cast<s16>(sum)) * m) >> 16;
    return static_cast<u8>(std::clamp(v, 0, 255));
}

template <s32 Bpp>
void BlurRowScalar(u8* dst, const u8* src, s32 width, s32 r, s16 m) {
    u16 sum[Bpp] = {};
    for (s32 x = 0; x < FirstWindow(width, r); ++x)
        for (s32 c = 0; c < Bpp; ++c) sum[c] = AddSat(sum[c], src[x * Bpp + c]);
    BlurStretches(width, r, [&]<bool Sub, bool Add>(s32 from, s32 to) {
        for (s32 x = from; x < to; ++x)
            for (s32 c = 0; c < Bpp; ++c) {
                if constexpr (Sub) sum[c] = SubSat(sum[c], src[(x - r) * Bpp + c]);
                if constexpr (Add) sum[c] = AddSat(sum[c], src[(x + r) * Bpp + c]);
                dst[x * Bpp + c] = ScaleSum(sum[c], m);
            }
    });
}

#if VELMORA_VECTOR_ROWS
// The vector rows take the window sums as differences of running totals
// along the row, kept in 16 bits: the totals wrap, their differences (the
// sums, below 2r * 255 < 32768) do not, so the result is exactly the running
// sum's. SSSE3 for the shuffle that carries each colour's total from one
// step to the next.
#define VELMORA_BLUR_TARGET __attribute__((target("ssse3")))

// total[(i + 1) * Bpp + c] = bytes c of pixels 0 ... i, total[c] = 0.
template <s32 Bpp>
VELMORA_BLUR_TARGET void RowTotals(u16* total, const u8* src, s32 bytes) {
    // Lane k of a step takes the running total of its colour from lane
    // 8 - Bpp + k mod Bpp of the step before.
    const __m128i carry = Bpp == 4 ? _mm_setr_epi8(8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13, 14, 15)
                                   : _mm_setr_epi8(10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13);
    const __m128i zero = _mm_setzero_si128();
    for (s32 c = 0; c < Bpp; ++c) total[c] = 0;
    __m128i run = zero;
    s32 j = 0;
    for (; j + 8 <= bytes; j += 8) {
        __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + j)), zero);
        if constexpr (Bpp == 4) {
            v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        } else {
            v = _mm_add_epi16(v, _mm_slli_si128(v, 6));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 12));
        }
        run = _mm_add_epi16(v, _mm_shuffle_epi8(run, carry));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(total + Bpp + j), run);
    }
    for (; j < bytes; ++j) total[Bpp + j] = static_cast<u16>(total[j] + src[j]);
}

// With the totals padded (zeros before the row, the total of pixels
// 0 ... width - 2 repeated after it), pixel x's window sum is
// padded[j + 2r * Bpp] - padded[j] for every byte j of the row, the cuts at
// both ends included.
template <s32 Bpp>
VELMORA_BLUR_TARGET void BlurRowVector(u8* dst, const u8* src, s32 width, s32 r, s16 m, std::vector<u16>& padded) {
    const s32 bytes = width * Bpp, before = (r - 1) * Bpp;
    const size_t size = static_cast<size_t>(bytes + 2 * r * Bpp + 24);
    if (padded.size() < size) padded.resize(size);
    std::fill(padded.begin(), padded.begin() + before, u16{0});
    u16* total = padded.data() + before;
    RowTotals<Bpp>(total, src, bytes);
    // 24 values hold a whole number of pixels of either depth.
    u16 last[24];
    for (s32 k = 0; k < 24; ++k) last[k] = total[(width - 1) * Bpp + k % Bpp];
    for (size_t k = static_cast<size_t>(before + bytes); k + 24 <= size; k += 24)
        std::memcpy(&padded[k], last, sizeof last);
    const u16* p = padded.data();
    const s32 span = 2 * r * Bpp;
    const __m128i mm = _mm_set1_epi16(m);
    s32 j = 0;
    for (; j + 8 <= bytes; j += 8) {
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + span));
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i out = _mm_packus_epi16(_mm_mulhi_epi16(_mm_sub_epi16(hi, lo), mm), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), out);
    }
    for (; j < bytes; ++j) dst[j] = ScaleSum(static_cast<u16>(p[j + span] - p[j]), m);
}
#endif

template <s32 Bpp>
s32 BoxBlurRows(const Image& dst, const Image& src, s32 radius) {
    if (!dst.bits || !src.bits || dst.bytesPerPixel != Bpp || !SameLayout(dst, src)) return 0;
    if (radius <= 0) return Blit(dst, {0, 0}, src, {0, 0, src.width, src.height}, BlendMode::Copy);
    if (dst.bits == src.bits) return 0;
    // 2r * 255 must stay below 32768 for the signed multiply.
    const s32 r = std::min(radius, kMaxBlurRadius);
    const s16 m = static_cast<s16>(65535 / (2 * r));
    const s32 w = dst.width;
    s32 y = 0;
#if VELMORA_VECTOR_ROWS
    if (CurrentRasterPath() >= RasterPath::Ssse3) {
        static std::vector<u16> padded;
        for (; y < dst.height; ++y) BlurRowVector<Bpp>(ImageRow(dst, y), ImageRow(src, y), w, r, m, padded);
    }
#endif
    for (; y < dst.height; ++y) BlurRowScalar<Bpp>(ImageRow(dst, y), ImageRow(src, y), w, r, m);
    return 1;
}

// --- shrink ----------------------------------------------------------------

// Source span [first, end) of destination cell i of n over a source of
// `size`: never empty.
struct Span {
    s32 first, end;
};
Span CellSpan(s64 i, s64 n, s64 size) {
    const s32 first = static_cast<s32>(i * size / n);
    const s32 end = static_cast<s32>(std::max<s64>((i + 1) * size / n, first + 1));
    return {first, std::min(end, static_cast<s32>(size))};
}

// Column sums of the source rows [first, end): one u32 per byte of a row.
void SumRowsScalar(u32* acc, const Image& src, Span rows, s32 bytes) {
    std::fill(acc, acc + bytes, 0u);
    for (s32 y = rows.first; y < rows.end; ++y) {
        const u8* s = ImageRow(src, y);
        for (s32 i = 0; i < bytes; ++i) acc[i] += s[i];
    }
}

// Running sums along the row, four lanes per pixel: prefix[4 (x + 1) + c]
// holds bytes c of pixels 0 ... x.
void PrefixScalar(u32* prefix, const u32* acc, s32 width, s32 bpp) {
    for (s32 c = 0; c < 4; ++c) prefix[c] = 0;
    for (s32 x = 0; x < width; ++x)
        for (s32 c = 0; c < 4; ++c) prefix[4 * (x + 1) + c] = prefix[4 * x + c] + (c < bpp ? acc[x * bpp + c] : 0);
}

#if VELMORA_VECTOR_ROWS
// The first row is stored, the others added, so acc needs no clearing.
template <bool Add>
void SumRowSse2(u32* acc, const u8* s, s32 bytes) {
    const __m128i zero = _mm_setzero_si128();
    s32 i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i parts[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (s32 k = 0; k < 4; ++k) {
            __m128i* a = reinterpret_cast<__m128i*>(acc + i + 4 * k);
            _mm_storeu_si128(a, Add ? _mm_add_epi32(_mm_loadu_si128(a), parts[k]) : parts[k]);
        }
    }
    for (; i < bytes; ++i) acc[i] = (Add ? acc[i] : 0) + s[i];
}

void SumRowsSse2(u32* acc, const Image& src, Span rows, s32 bytes) {
    SumRowSse2<false>(acc, ImageRow(src, rows.first), bytes);
    for (s32 y = rows.first + 1; y < rows.end; ++y) SumRowSse2<true>(acc, ImageRow(src, y), bytes);
}

// acc has one spare u32 past the row, so the fourth lane of a 24-bit pixel
// may be read (and is masked off).
void PrefixSse2(u32* prefix, const u32* acc, s32 width, s32 bpp) {
    const __m128i mask = bpp == 4 ? _mm_set1_epi32(-1) : _mm_set_epi32(0, -1, -1, -1);
    __m128i run = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix), run);
    for (s32 x = 0; x < width; ++x) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + x * bpp)), mask);
        run = _mm_add_epi32(run, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + 4 * (x + 1)), run);
    }
}
#endif

// Rounded mean, floor((sum + area / 2) / area), through an exact
// reciprocal: with n < 256 * area and area < 2^20,
// (n * ceil(2^48 / area)) >> 48 is floor(n / area).
struct Reciprocal {
    u64 area = 0, inverse = 0;
    u32 Mean(u32 sum) const { return static_cast<u32>(((sum + area / 2) * inverse) >> 48); }
};

Reciprocal ReciprocalOf(u64 area) { return {area, ((u64{1} << 48) + area - 1) / area}; }

// A destination column: its source cell [first, end), and whether the
// cell is one pixel wider than the narrow ones.
struct Column {
    s32 first, end, wide;
};

#if VELMORA_VECTOR_ROWS
// The same means four lanes at a time through a 32-bit reciprocal: with
// s = 31 + floor(log2 area) and n < 256 * area, (n * ceil(2^s / area)) >> s
// is again floor(n / area) for every area below 2^22.
struct Reciprocal32 {
    __m128i half, inverse, shift;
};

Reciprocal32 Reciprocal32Of(u64 area) {
    const s32 s = 31 + (63 - std::countl_zero(area));
    const u64 inverse = ((u64{1} << s) + area - 1) / area;
    return {_mm_set1_epi32(static_cast<int>(area / 2)), _mm_set1_epi32(static_cast<int>(static_cast<u32>(inverse))),
            _mm_cvtsi32_si128(s)};
}

void MeansRowSse2(u8* out, const std::vector<Column>& columns, const u32* prefix, const Reciprocal32 (&means)[2],
                  s32 bpp) {
    const size_t n = columns.size();
    for (size_t i = 0; i < n; ++i, out += bpp) {
        const Column& col = columns[i];
        const Reciprocal32& m = means[col.wide];
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + 4 * static_cast<size_t>(col.end)));
        const __m128i lo =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + 4 * static_cast<size_t>(col.first)));
        const __m128i sum = _mm_add_epi32(_mm_sub_epi32(hi, lo), m.half);
        const __m128i even = _mm_srl_epi64(_mm_mul_epu32(sum, m.inverse), m.shift);
        const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), m.inverse), m.shift);
        const __m128i v = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const u32 pixel = static_cast<u32>(_mm_cvtsi128_si32(packed));
        // A 24-bit pixel's fourth byte lands on the next one, written next.
        if (bpp == 4 || i + 1 < n) {
            std::memcpy(out, &pixel, 4);
        } else {
            std::memcpy(out, &pixel, 3);
        }
    }
}
#endif

}  // namespace

Rect RotatedBounds(Size size, Point pivot, Point offset, s32 angle) {
    const double theta = -(angle * kRadiansPerDegree);
    const s64 c = Fixed(std::cos(theta)), s = Fixed(std::sin(theta));
    s64 minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const Point corner : {Point{0, 0}, Point{size.width, 0}, Point{0, size.height}, Point{size.width, size.height}}) {
        const s64 dx = s64{corner.x} - pivot.x, dy = s64{corner.y} - pivot.y;
        const s64 x = s64{offset.x} + pivot.x + ((dx * c - dy * s) >> 16);
        const s64 y = s64{offset.y} + pivot.y + ((dx * s + dy * c) >> 16);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    auto cut = [](s64 v, s64 hi) { return static_cast<s32>(std::clamp<s64>(v, 0, hi)); };
    return Rect{cut(minX, size.width), cut(minY, size.height), cut(maxX, size.width), cut(maxY, size.height)};
}

Rect RotateImage(const Image& dst, const Image& src, Point pivot, Point offset, s32 angle) {
    const Rect box = RotatedBounds({src.width, src.height}, pivot, offset, angle);
    if (!dst.bits || !src.bits || dst.bytesPerPixel != 3 || src.bytesPerPixel != 3) return box;
    const double theta = angle * kRadiansPerDegree;
    const s64 c = Fixed(std::cos(theta)), s = Fixed(std::sin(theta));
    const s32 right = std::min(box.right, dst.width), bottom = std::min(box.bottom, dst.height);
    if (box.left >= right || box.top >= bottom) return box;
    const s64 width = right - box.left;
    const s64 stride = ImageStride(src.width, 3);
    // Row 0 counted from the top; lower rows lie at lower addresses.
    const u8* top = ImageRow(src, 0);
    const u8* srcEnd = src.bits + ImageByteSize(src);
    // Source position of the box's top-left pixel in 16.16.
    const s64 dx = s64{box.left} - offset.x - pivot.x, dy = s64{box.top} - offset.y - pivot.y;
    s64 rowX = dx * c - dy * s + s64{pivot.x} * 65536;
    s64 rowY = dx * s + dy * c + s64{pivot.y} * 65536;
    // The rows are drawn in bands, and each band in blocks of columns, so
    // that the source a block reads (a turned block of the same size) stays
    // in the cache; a turned row alone would touch a new source row at
    // nearly every pixel.
    constexpr s32 kBand = 32, kBlock = 32;
    struct RowRun {
        s64 first, end, sx, sy;
        u8* out;
    };
    RowRun runs[kBand];
    for (s32 y0 = box.top; y0 < bottom; y0 += kBand) {
        const s32 rows = std::min(kBand, bottom - y0);
        for (s32 k = 0; k < rows; ++k, rowX -= s, rowY += c) {
            // Only the stretch of the row whose source lies inside src is
            // drawn, so the inner loop needs no test.
            const Span64 along = Inside(rowX, c, src.width, width), across = Inside(rowY, s, src.height, width);
            const s64 first = std::max(along.first, across.first), end = std::min(along.end, across.end);
            runs[k] = {first, end, rowX, rowY, ImageRow(dst, y0 + k) + s64{box.left} * 3};
        }
        for (s64 b = 0; b < width; b += kBlock) {
            for (s32 k = 0; k < rows; ++k) {
                const RowRun& run = runs[k];
                const s64 first = std::max(run.first, b), end = std::min(run.end, b + kBlock);
                if (first >= end) continue;
                u8* out = run.out + first * 3;
                s64 sx = run.sx + first * c, sy = run.sy + first * s;
                // Four bytes at a time: the fourth is the next pixel's,
                // written next, so only the last pixel of the stretch is
                // stored as three, and a read stops at the buffer's end.
                for (s64 i = first; i + 1 < end; ++i, sx += c, sy += s, out += 3) {
                    const u8* in = top - (sy >> 16) * stride + (sx >> 16) * 3;
                    u32 pixel;
                    if (in + 4 <= srcEnd) {
                        std::memcpy(&pixel, in, 4);
                    } else {
                        pixel = u32{in[0]} | u32{in[1]} << 8 | u32{in[2]} << 16;
                    }
                    std::memcpy(out, &pixel, 4);
                }
                const u8* in = top - (sy >> 16) * stride + (sx >> 16) * 3;
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
            }
        }
    }
    return box;
}

s32 BoxBlurRows24(const Image& dst, const Image& src, s32 radius) { return BoxBlurRows<3>(dst, src, radius); }
s32 BoxBlurRows32(const Image& dst, const Image& src, s32 radius) { return BoxBlurRows<4>(dst, src, radius); }

s32 ShrinkImage(const Image& dst, Rect box, const Image& src) {
    if (!dst.bits || !src.bits || dst.bytesPerPixel != src.bytesPerPixel) return 0;
    const s32 bpp = src.bytesPerPixel;
    if (bpp != 3 && bpp != 4) return 0;
    const s64 bw = s64{box.right} - box.left, bh = s64{box.bottom} - box.top;
    if (bw <= 0 || bh <= 0 || src.width <= 0 || src.height <= 0) return 0;
    const s32 x0 = std::max(box.left, 0), x1 = static_cast<s32>(std::min<s64>(box.right, dst.width));
    const s32 y0 = std::max(box.top, 0), y1 = static_cast<s32>(std::min<s64>(box.bottom, dst.height));
    if (x0 >= x1 || y0 >= y1) return 1;
    const s32 bytes = src.width * bpp;
    static std::vector<u32> acc, prefix;
    // Cells are one of two widths, the narrow one and one more.
    static std::vector<Column> columns;
    acc.resize(static_cast<size_t>(bytes) + 1);
    prefix.resize(4 * (static_cast<size_t>(src.width) + 1));
    columns.clear();
    const s32 narrow = static_cast<s32>(std::max<s64>(src.width / bw, 1));
    for (s32 x = x0; x < x1; ++x) {
        const Span span = CellSpan(x - box.left, bw, src.width);
        columns.push_back({span.first, span.end, span.end - span.first != narrow ? 1 : 0});
    }
    const bool scalar = UseScalar();
    for (s32 y = y0; y < y1; ++y) {
        const Span rows = CellSpan(y - box.top, bh, src.height);
#if VELMORA_VECTOR_ROWS
        if (!scalar) {
            SumRowsSse2(acc.data(), src, rows, bytes);
            PrefixSse2(prefix.data(), acc.data(), src.width, bpp);
        } else
#endif
        {
            (void)scalar;
            SumRowsScalar(acc.data(), src, rows, bytes);
            PrefixScalar(prefix.data(), acc.data(), src.width, bpp);
        }
        const u64 height = static_cast<u64>(rows.end - rows.first);
        u8* out = ImageRow(dst, y) + s64{x0} * bpp;
#if VELMORA_VECTOR_ROWS
        if (!scalar) {
            const Reciprocal32 means[2] = {Reciprocal32Of(u64(narrow) * height),
                                           Reciprocal32Of(u64(narrow + 1) * height)};
            MeansRowSse2(out, columns, prefix.data(), means, bpp);
            continue;
        }
#endif
        const Reciprocal means[2] = {ReciprocalOf(u64(narrow) * height), ReciprocalOf(u64(narrow + 1) * height)};
        for (const Column& col : columns) {
            const Reciprocal& mean = means[col.wide];
            const u32* hi = &prefix[4 * static_cast<size_t>(col.end)];
            const u32* lo = &prefix[4 * static_cast<size_t>(col.first)];
            for (s32 c = 0; c < bpp; ++c) out[c] = static_cast<u8>(mean.Mean(hi[c] - lo[c]));
            out += bpp;
        }
    }
    return 1;
}

}  // namespace velmora
