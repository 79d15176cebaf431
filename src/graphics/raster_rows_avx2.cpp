// The AVX2 rows: the SSSE3 rows built for AVX2, with wider versions of the
// rows that dominate a frame (sprites onto the 24-bit scene, sprites and
// glyphs onto 32-bit layers, the crossfade and the wipes). Chosen at run
// time; as in the SSSE3 file, everything the shared headers define inline is
// included before the target switch. The 128-bit rows finish what is left of
// each row.
#include "graphics/raster_rows.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <atomic>
#include <cstring>

#include "graphics/raster_rules.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmora::raster {
namespace avx2 {
namespace {

// clang-format off
#include "graphics/raster_x86_ops.h"
#include "graphics/raster_x86_shuffles.h"
#include "graphics/raster_x86_rows.h"
// clang-format on

using V = __m256i;

inline V Load256(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store256(u8* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline V Set32(u32 v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline V Set16(u32 v) { return _mm256_set1_epi16(static_cast<s16>(v)); }
inline V SelectW(V mask, V yes, V no) { return _mm256_blendv_epi8(no, yes, mask); }
inline bool AllSetW(V mask) { return _mm256_movemask_epi8(mask) == -1; }
inline bool NoneSetW(V mask) { return _mm256_testz_si256(mask, mask) != 0; }

// The 24-bit blend keeps each pixel in its 32-bit lane as two words, blue and
// red, green and alpha, so that the alpha only has to be copied into the two
// words of its lane. Blue and red; green and alpha:
inline V BlueRed(V v) { return _mm256_and_si256(v, Set32(0x00FF00FFu)); }
inline V GreenAlpha(V v) { return _mm256_srli_epi16(v, 8); }
// The inverse: b/r words and g/a words (all below 256) back into pixels.
inline V Join(V br, V ga) { return _mm256_or_si256(br, _mm256_slli_epi16(ga, 8)); }
// Byte 3 of each pixel in both words of its lane.
inline V AlphaBoth(V v) {
    const V pick = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                    3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    return _mm256_shuffle_epi8(v, pick);
}
inline V AlphaBytesW() { return Set32(0xFF000000u); }

// Eight packed BGR pixels into eight lanes with a zero top byte, reading
// exactly their 24 bytes.
inline V Load24x8(const u8* p) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    const V both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const V halves = _mm256_permutevar8x32_epi32(both, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    const V spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                      0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(halves, spread);
}

// Eight lanes back as 24 bytes of BGR pixels; the top bytes are dropped.
inline void Store24x8(u8* p, V v) {
    const V pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                    0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const V packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pack),
                                                 _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// d + floor((s - d) * a / 256) on words, from the products d * (256 - a)
// and s * a, whose sum never passes 65280.
inline V LerpW(V dInv, V sA) { return _mm256_srli_epi16(_mm256_add_epi16(dInv, sA), 8); }

// As in the 128-bit rows, a row ends on a group of eight that may overlap
// the one before; a blend works it out before anything is stored.
void Copy32To24x8(u8* dst, const u8* src, s32 count) {
    if (count < 8) {
        Copy32To24(dst, src, count);
        return;
    }
    s32 i = 0;
    for (; i + 8 <= count; i += 8) Store24x8(dst + 3 * i, Load256(src + 4 * i));
    if (i < count) Store24x8(dst + 3 * (count - 8), Load256(src + 4 * (count - 8)));
}

template <bool kFaded>
inline V Blended24x8(const u8* dst, V s, V scaleWords) {
    V a = AlphaBoth(s);
    if (kFaded) a = _mm256_srli_epi16(_mm256_mullo_epi16(a, scaleWords), 8);
    const V inv = _mm256_sub_epi16(Set16(256), a);
    const V d = Load24x8(dst);
    const V br = LerpW(_mm256_mullo_epi16(BlueRed(d), inv), _mm256_mullo_epi16(BlueRed(s), a));
    const V ga = LerpW(_mm256_mullo_epi16(GreenAlpha(d), inv), _mm256_mullo_epi16(GreenAlpha(s), a));
    return Join(br, ga);
}

template <bool kFaded>
void Blend32To24x8Rows(u8* dst, const u8* src, s32 count, u32 scale) {
    if (count < 8) {
        Blend32To24(dst, src, count, scale);
        return;
    }
    const V scaleWords = Set16(scale);
    const bool ragged = (count & 7) != 0;
    u8* const lastDst = dst + 3 * (count - 8);
    const V last = ragged ? Blended24x8<kFaded>(lastDst, Load256(src + 4 * (count - 8)), scaleWords) : V{};
    for (s32 i = 0; i + 8 <= count; i += 8) {
        const V s = Load256(src + 4 * i);
        if (NoneSetW(_mm256_and_si256(s, AlphaBytesW()))) continue;  // nothing visible
        Store24x8(dst + 3 * i, Blended24x8<kFaded>(dst + 3 * i, s, scaleWords));
    }
    if (ragged) Store24x8(lastDst, last);
}

void Blend32To24x8(u8* dst, const u8* src, s32 count, u32 scale) {
    if (scale == 256) {
        Blend32To24x8Rows<false>(dst, src, count, scale);
    } else {
        Blend32To24x8Rows<true>(dst, src, count, scale);
    }
}

// The 32-bit rows take sixteen pixels (two registers of eight) at a time and
// split them for the formulas: their bytes grouped by channel, `bg` the blue
// and green bytes and `ra` the red and alpha bytes, and each channel as a
// plane of words, so that per-pixel factors take one word each and sixteen
// pixels go through each instruction. Grouping within each 128-bit half
// leaves the pixels in the order 0-3, 8-11 | 4-7, 12-15, which StoreGrouped
// undoes; the formulas, being per pixel, do not care, and choices between
// whole pixels are made on the grouped bytes.
struct Split16 {
    V bg, ra;
    V b, g, r, a;
};

inline Split16 Split(V x, V y) {
    const V group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                     0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const V xg = _mm256_shuffle_epi8(x, group), yg = _mm256_shuffle_epi8(y, group);
    const V bg = _mm256_unpacklo_epi32(xg, yg), ra = _mm256_unpackhi_epi32(xg, yg);
    const V zero = _mm256_setzero_si256();
    return {bg,
            ra,
            _mm256_unpacklo_epi8(bg, zero),
            _mm256_unpackhi_epi8(bg, zero),
            _mm256_unpacklo_epi8(ra, zero),
            _mm256_unpackhi_epi8(ra, zero)};
}

// Planes of plain words (above 255 saturating) as grouped bytes.
inline V Group(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }

// A per-pixel mask of words as a mask of grouped bytes.
inline V GroupMask(V mask) { return _mm256_packs_epi16(mask, mask); }

// Grouped bytes back as sixteen pixels at p.
inline void StoreGrouped(u8* p, V bg, V ra) {
    const V br = _mm256_unpacklo_epi8(bg, ra), ga = _mm256_unpackhi_epi8(bg, ra);
    Store256(p, _mm256_unpacklo_epi8(br, ga));
    Store256(p + 32, _mm256_unpackhi_epi8(br, ga));
}

// The per-pixel factors of OverPixel, one word per pixel, from the alphas.
//
// The reciprocal floor(8388607 / D) + 1 comes from one float division of
// 8388606 by D: that quotient lies within 1/(2D) of 8388606 / D (the float
// error bound), whose fraction is a multiple of 1/D and at most 1 - 2/D, so
// it truncates to floor(8388607 / D) for every D but 1 and 47, which do not
// occur. The colour products are high halves of products with pre-shifted
// factors: N * R / 16384 is the high word of N * 4R, exact while 4R fits 16
// bits, that is for D above 512; at D = 256 4R wraps to 0, which gives the
// colour 0 that case wants. The pairs with 256 < D <= 512 that get composed
// ((1, 1) and, under a mask, (0, 2)) need the full products and are left to
// the per-pixel rules; D = 0 is never composed. The colour may come out as
// 256, which the saturating pack turns into the formula's 255. Over an
// opaque pixel D is 65280 + sa, so D / 256 is that pixel's alpha 255 and
// serves as the alpha of blended pixels too.
struct OverFactors {
    V sa, inv, da7, r4;
    V D;
};

// floor(8388607 / D) per lane; D = 0 gives a negative lane, which the
// saturating pack makes 0.
inline V QuotientLanes(V D) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(8388606.0f), _mm256_cvtepi32_ps(D)));
}

inline OverFactors Factors(V sa, V da) {
    const V inv = _mm256_sub_epi16(Set16(256), sa);
    const V D = _mm256_add_epi16(_mm256_slli_epi16(sa, 8), _mm256_mullo_epi16(da, inv));
    const V zero = _mm256_setzero_si256();
    const V q = _mm256_packus_epi32(QuotientLanes(_mm256_unpacklo_epi16(D, zero)),
                                    QuotientLanes(_mm256_unpackhi_epi16(D, zero)));
    const V r = _mm256_add_epi16(q, Set16(1));
    return {sa, inv, _mm256_slli_epi16(da, 7), _mm256_slli_epi16(r, 2), D};
}

// One colour plane through OverPixel and through BlendPixel, which share
// the products d * (256 - sa) and s * sa.
struct Composed {
    V over, blend;
};

inline Composed ComposePlane(V s, V d, const OverFactors& f) {
    const V dInv = _mm256_mullo_epi16(d, f.inv), sA = _mm256_mullo_epi16(s, f.sa);
    const V dst = _mm256_mulhi_epu16(_mm256_srli_epi16(dInv, 1), f.da7);
    const V n = _mm256_add_epi16(_mm256_srli_epi16(sA, 1), _mm256_add_epi16(dst, dst));
    return {_mm256_mulhi_epu16(n, f.r4), _mm256_srli_epi16(_mm256_add_epi16(dInv, sA), 8)};
}

// Over onto translucent pixels, the plain blend onto opaque ones.
inline V ComposeOrBlend(V s, V d, const OverFactors& f, V daFull) {
    const Composed c = ComposePlane(s, d, f);
    return SelectW(daFull, c.blend, c.over);
}

// Eight source pixels of alpha 0 or 255: each copied or left.
template <bool kKeepAlpha>
inline void CopyOrKeep(u8* dst, V s) {
    const V d = Load256(dst);
    const V opaque = _mm256_srai_epi32(s, 31);
    if (kKeepAlpha) {
        const V visible = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), _mm256_setzero_si256()),
                                              opaque);
        Store256(dst, SelectW(visible, SelectW(AlphaBytesW(), d, s), d));
    } else {
        Store256(dst, SelectW(opaque, s, d));
    }
}

// The blit's factors, from planes holding each byte in the high half of its
// word (x << 8), so that the products come straight out of high halves and
// no plane needs a shift of its own:
//   D = sa * 256 + da * (256 - sa)     saHi + daHi - mulhi(daHi, saHi)
//   floor(d * (256 - sa) / 2)          mulhi(dHi, (256 - sa) << 7)
//   floor(s * sa / 2)                  mulhi(sHi, sa << 7)
// D is exact for every pair (the sum wraps, D does not), so D / 256 is the
// alpha of every pixel the blit writes: sa for empty targets, 255 over
// opaque ones and for opaque sources, da where sa is 0. The blit composes
// only pairs with sa in 1-254 and da in 1-254, whose D is 511 for (1, 1),
// left to the per-pixel rules, and otherwise above 512 and never a power of
// two. For those D, R = floor(8388607 / D) + 1 is also floor((2^23 + D) / D),
// one float division without a conversion: the floats 2^23 + D are D with
// the bits 0x4B00 above it, D is them less 2^23, and the quotient, whose
// fraction stays at least 1/D short of the next whole number, is within
// 1/(2D) of its value.
struct BlitFactors {
    V sa7, inv7, da7, r4;
    V D;
};

inline V ReciprocalLanes(V bits) {
    const __m256 n = _mm256_castsi256_ps(bits);
    return _mm256_cvttps_epi32(_mm256_div_ps(n, _mm256_sub_ps(n, _mm256_set1_ps(8388608.0f))));
}

// D of every pixel, from the alphas in the high halves of their words.
inline V AlphaSum(V saHi, V daHi) {
    return _mm256_sub_epi16(_mm256_add_epi16(saHi, daHi), _mm256_mulhi_epu16(daHi, saHi));
}

// Copied and kept pixels go through the same products as composed ones,
// with factors that pass one side through: with sa7 = 2^15 and inv7 = 0 the
// sum is 128 s, with sa7 = 0 and inv7 = da7 = 2^15 it is 128 d, and r4 = 512
// turns either back into the byte. inv7 is 2^15 - sa7 for every pixel.
template <bool kKeepAlpha>
inline BlitFactors BlitFactorsOf(V saHi, V daHi, V copied, V kept) {
    const V D = AlphaSum(saHi, daHi);
    const V exponent = Set16(0x4B00);
    const V r = _mm256_packus_epi32(ReciprocalLanes(_mm256_unpacklo_epi16(D, exponent)),
                                    ReciprocalLanes(_mm256_unpackhi_epi16(D, exponent)));
    // The halvings and the scaling of R are multiplies, which leaves the
    // shift units to the byte shuffles around them.
    const V half = Set16(0x8000);
    // Without kept alphas only pixels of sa = 0 are kept, whose sa7 is 0.
    const V saHalf = _mm256_mulhi_epu16(saHi, half);
    const V sa7 = SelectW(copied, half, kKeepAlpha ? _mm256_andnot_si256(kept, saHalf) : saHalf);
    return {sa7, _mm256_sub_epi16(half, sa7), SelectW(kept, half, _mm256_mulhi_epu16(daHi, half)),
            SelectW(_mm256_or_si256(copied, kept), Set16(512), _mm256_mullo_epi16(r, Set16(4))), D};
}

inline V OverPlaneHi(V sHi, V dHi, const BlitFactors& f) {
    const V dst = _mm256_mulhi_epu16(_mm256_mulhi_epu16(dHi, f.inv7), f.da7);
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mulhi_epu16(sHi, f.sa7), _mm256_add_epi16(dst, dst)), f.r4);
}

inline V HighWordsLo(V grouped) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), grouped); }
inline V HighWordsHi(V grouped) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), grouped); }

// The end of a group with opaque targets or the pair (1, 1), given its
// composed bytes: the plain blend onto opaque pixels, worked out again from
// the pixels in memory so that the common case keeps nothing for it, and
// (1, 1) by the per-pixel rules once the group is stored.
template <bool kKeepAlpha>
[[gnu::always_inline]] inline void BlendOntoOpaque(u8* dst, const u8* src, V bg, V ra) {
    // A compiler fence, so that the pixels are read again here instead of
    // being kept (spilled) through the common case.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const V d0 = Load256(dst), d1 = Load256(dst + 32);
    const Split16 s = Split(Load256(src), Load256(src + 32)), d = Split(d0, d1);
    const V saHi = HighWordsHi(s.ra), daHi = HighWordsHi(d.ra), full = Set16(0xFF00), zero = _mm256_setzero_si256();
    const V either = _mm256_or_si256(_mm256_cmpeq_epi16(saHi, zero), _mm256_cmpeq_epi16(saHi, full));
    const V blended = GroupMask(_mm256_andnot_si256(either, _mm256_cmpeq_epi16(daHi, full)));
    const V invHi = _mm256_sub_epi16(zero, saHi);
    const auto plane = [&](V sHi, V dHi) {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(dHi, invHi), _mm256_mulhi_epu16(sHi, saHi)), 8);
    };
    const V bgB = Group(plane(HighWordsLo(s.bg), HighWordsLo(d.bg)), plane(HighWordsHi(s.bg), HighWordsHi(d.bg)));
    const V raB = Group(plane(HighWordsLo(s.ra), HighWordsLo(d.ra)), Set16(255));
    StoreGrouped(dst, SelectW(blended, bgB, bg), SelectW(blended, raB, ra));
    const u32 odd = static_cast<u32>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(AlphaSum(saHi, daHi), Set16(511))));
    if (odd == 0) return;
    alignas(32) u8 before[64];
    Store256(before, d0);
    Store256(before + 32, d1);
    // Word k of the planes is pixel 0-3, 8-11, 4-7, 12-15 for k in 0-3, 4-7, 8-11, 12-15.
    for (u32 bits = odd & 0x55555555u; bits != 0; bits &= bits - 1) {
        const u32 k = static_cast<u32>(__builtin_ctz(bits)) / 2;
        const u32 p = (k & 3) | ((k & 4) << 1) | ((k & 8) >> 1);
        Store32(dst + 4 * p, BlendRule32(Load32(before + 4 * p), Load32(src + 4 * p), kKeepAlpha));
    }
}

// Sixteen source pixels onto sixteen destination pixels by the rules of
// BlendRule32. The few pixels the products do not cover, translucent ones
// onto opaque pixels (the plain blend) and the pair (1, 1), are finished
// behind one branch, so that the common case has no second path.
template <bool kKeepAlpha>
[[gnu::always_inline]] inline void BlendGroup16(u8* dst, const u8* src) {
    const V s0 = Load256(src), s1 = Load256(src + 32);
    const Split16 s = Split(s0, s1);
    const V zero = _mm256_setzero_si256(), full = Set16(0xFF00);
    const V saHi = HighWordsHi(s.ra);
    const V saZero = _mm256_cmpeq_epi16(saHi, zero), saFull = _mm256_cmpeq_epi16(saHi, full);
    // A sprite's inside and outside: copies and untouched pixels only.
    const V either = _mm256_or_si256(saZero, saFull);
    if (AllSetW(either)) {
        if (AllSetW(saZero)) return;
        CopyOrKeep<kKeepAlpha>(dst, s0);
        CopyOrKeep<kKeepAlpha>(dst + 32, s1);
        return;
    }
    const Split16 d = Split(Load256(dst), Load256(dst + 32));
    const V daHi = HighWordsHi(d.ra);
    const V daZero = _mm256_cmpeq_epi16(daHi, zero), daFull = _mm256_cmpeq_epi16(daHi, full);
    const V kept = kKeepAlpha ? _mm256_or_si256(saZero, daZero) : saZero;
    const V copied = _mm256_andnot_si256(kept, kKeepAlpha ? saFull : _mm256_or_si256(saFull, daZero));
    const BlitFactors f = BlitFactorsOf<kKeepAlpha>(saHi, daHi, copied, kept);
    const V alpha = kKeepAlpha ? _mm256_srli_epi16(daHi, 8) : _mm256_srli_epi16(f.D, 8);
    const V sB = HighWordsLo(s.bg), sG = HighWordsHi(s.bg), sR = HighWordsLo(s.ra);
    const V dB = HighWordsLo(d.bg), dG = HighWordsHi(d.bg), dR = HighWordsLo(d.ra);
    const V bg = Group(OverPlaneHi(sB, dB, f), OverPlaneHi(sG, dG, f)), ra = Group(OverPlaneHi(sR, dR, f), alpha);
    const V rare = _mm256_or_si256(daFull, _mm256_cmpeq_epi16(f.D, Set16(511)));
    const u32 redo = static_cast<u32>(_mm256_movemask_epi8(rare));
    if (redo == 0) [[likely]] {
        StoreGrouped(dst, bg, ra);
        return;
    }
    BlendOntoOpaque<kKeepAlpha>(dst, src, bg, ra);
}

template <bool kKeepAlpha>
void Blend32To32Wide(u8* dst, const u8* src, s32 count) {
    s32 i = 0;
    for (; i + 16 <= count; i += 16) BlendGroup16<kKeepAlpha>(dst + 4 * i, src + 4 * i);
    Blend32To32(dst + 4 * i, src + 4 * i, count - i, kKeepAlpha);
}

void Blend32To32x16(u8* dst, const u8* src, s32 count, bool keepAlpha) {
    if (keepAlpha) {
        Blend32To32Wide<true>(dst, src, count);
    } else {
        Blend32To32Wide<false>(dst, src, count);
    }
}

// A colour as planes and as grouped bytes (`r0`: the red bytes beside zero
// alpha bytes).
struct ColourSplit {
    V b, g, r;
    V bg, r0;
};

inline V Repeat8(u32 byte) {
    return _mm256_set1_epi64x(static_cast<long long>(0x0101010101010101ull * (byte & 0xFF)));
}

inline ColourSplit SplitColour(u32 colour) {
    const u32 b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
    return {Set16(b), Set16(g), Set16(r), _mm256_unpacklo_epi64(Repeat8(b), Repeat8(g)),
            _mm256_unpacklo_epi64(Repeat8(r), _mm256_setzero_si256())};
}

// A colour through sixteen coverage bytes onto sixteen pixels by the rules
// of OverRule. A grey colour (white and black text among them) has one
// plane for all three channels, and so one product with the coverage.
template <bool kKeepAlpha, bool kGrey>
[[gnu::always_inline]] inline void MaskGroup16(u8* dst, const u8* mask, const ColourSplit& c, u32 colour) {
    // The coverage in both halves, then as a plane.
    const V bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
    const V spread = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                                      4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
    const V m = _mm256_shuffle_epi8(bytes, spread);
    const Split16 d = Split(Load256(dst), Load256(dst + 32));
    const OverFactors f = Factors(m, d.a);
    // (D - 511) / 2 is 0 for D = 511 and 512 alone.
    const V near512 = _mm256_srli_epi16(_mm256_sub_epi16(f.D, Set16(511)), 1);
    if (!NoneSetW(_mm256_cmpeq_epi16(near512, _mm256_setzero_si256()))) {
        for (s32 k = 0; k < 16; ++k) Store32(dst + 4 * k, OverRule(Load32(dst + 4 * k), colour, mask[k], kKeepAlpha));
        return;
    }
    const V daZero = _mm256_cmpeq_epi16(d.a, _mm256_setzero_si256()), daFull = _mm256_cmpeq_epi16(d.a, Set16(255));
    const V b = ComposeOrBlend(c.b, d.b, f, daFull), g = ComposeOrBlend(kGrey ? c.b : c.g, d.g, f, daFull);
    const V r = ComposeOrBlend(kGrey ? c.b : c.r, d.r, f, daFull);
    V bg = Group(b, g);
    if (kKeepAlpha) {
        const V kept = GroupMask(daZero);
        StoreGrouped(dst, SelectW(kept, d.bg, bg), SelectW(kept, d.ra, Group(r, d.a)));
    } else {
        // Empty pixels take the colour with the coverage as their alpha.
        const V alphaPlace = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11,  //
                                              -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 6, 7, 12, 13, 14, 15);
        const V mRa = _mm256_shuffle_epi8(bytes, alphaPlace);
        const V empty = GroupMask(daZero);
        const V alpha = _mm256_srli_epi16(f.D, 8);
        StoreGrouped(dst, SelectW(empty, c.bg, bg), SelectW(empty, _mm256_or_si256(c.r0, mRa), Group(r, alpha)));
    }
}

// As in the 128-bit rows, a ragged row ends on a group that overlaps the
// one before, worked out on a copy first and stored last.
template <bool kKeepAlpha, bool kGrey>
void MaskOver32Wide(u8* dst, const u8* mask, s32 count, u32 colour) {
    if (count < 16) {
        MaskOver32(dst, mask, count, colour, kKeepAlpha);
        return;
    }
    const V colourBytes = Set32(colour & 0x00FFFFFFu);
    const ColourSplit c = SplitColour(colour);
    const bool ragged = (count & 15) != 0;
    u8* const lastDst = dst + 4 * (count - 16);
    // Copied in whole registers, so that the group's loads and stores meet
    // stores of their own size.
    alignas(32) u8 last[64];
    if (ragged) {
        Store256(last, Load256(lastDst));
        Store256(last + 32, Load256(lastDst + 32));
        MaskGroup16<kKeepAlpha, kGrey>(last, mask + count - 16, c, colour);
    }
    s32 i = 0;
    for (; i + 16 <= count; i += 16) {
        u8* d = dst + 4 * i;
        if (NoneSetW(_mm256_and_si256(_mm256_or_si256(Load256(d), Load256(d + 32)), AlphaBytesW()))) {
            // An empty layer takes the colour with the coverage as its alpha.
            if (kKeepAlpha) continue;
            for (s32 k = 0; k < 16; k += 8) {
                const V m = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i + k)));
                Store256(d + 4 * k, _mm256_or_si256(colourBytes, _mm256_slli_epi32(m, 24)));
            }
            continue;
        }
        MaskGroup16<kKeepAlpha, kGrey>(d, mask + i, c, colour);
    }
    if (ragged) {
        Store256(lastDst, Load256(last));
        Store256(lastDst + 32, Load256(last + 32));
    }
}

void MaskOver32x16(u8* dst, const u8* mask, s32 count, u32 colour, bool keepAlpha) {
    const u32 b = colour & 0xFF;
    const bool grey = ((colour >> 8) & 0xFF) == b && ((colour >> 16) & 0xFF) == b;
    if (keepAlpha) {
        grey ? MaskOver32Wide<true, true>(dst, mask, count, colour)
             : MaskOver32Wide<true, false>(dst, mask, count, colour);
    } else {
        grey ? MaskOver32Wide<false, true>(dst, mask, count, colour)
             : MaskOver32Wide<false, false>(dst, mask, count, colour);
    }
}

// a + floor((b - a) * alpha / 256) on 32 bytes with one multiply-add per
// pair of bytes: with a and b biased to signed (x - 128) and the weights
// 256 - alpha and alpha (both 1-255) as unsigned bytes, the pair sums to
// (256 - alpha) * a + alpha * b - 32768, which fits 16 signed bits, and its
// high byte biased back is the result.
void CrossfadeX32(u8* dst, const u8* a, const u8* b, size_t count, u32 alpha) {
    if (alpha == 0) {
        if (dst != a) std::memmove(dst, a, count);
        return;
    }
    const V weights = Set16(((alpha << 8) | (256 - alpha)) & 0xFFFF);
    const V bias = _mm256_set1_epi8(static_cast<char>(0x80));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const V va = _mm256_xor_si256(Load256(a + i), bias), vb = _mm256_xor_si256(Load256(b + i), bias);
        const V lo = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(va, vb)), 8);
        const V hi = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(va, vb)), 8);
        Store256(dst + i, _mm256_xor_si256(_mm256_packs_epi16(lo, hi), bias));
    }
    Crossfade(dst + i, a + i, b + i, count - i, alpha);
}

// a + floor((b - a) * m / 256) on 32 bytes, each with its own weight m: the
// weights of the bytes that unpack low in mLo, of the others in mHi.
inline V LerpWords(V x, V y, V m) {
    return LerpW(_mm256_mullo_epi16(x, _mm256_sub_epi16(Set16(256), m)), _mm256_mullo_epi16(y, m));
}

inline V LerpBytes(V va, V vb, V mLo, V mHi) {
    const V zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(LerpWords(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), mLo),
                               LerpWords(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), mHi));
}

void AlphaMapBlendX32(u8* dst, const u8* map, const u8* a, const u8* b, size_t count) {
    const V zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const V vm = Load256(map + i);
        Store256(dst + i, LerpBytes(Load256(a + i), Load256(b + i), _mm256_unpacklo_epi8(vm, zero),
                                    _mm256_unpackhi_epi8(vm, zero)));
    }
    AlphaMapBlend(dst + i, map + i, a + i, b + i, count - i);
}

// The same with the weights made from 32 ramp bytes in registers.
void SoftWipeX32(u8* dst, const u8* ramp, const u8* a, const u8* b, size_t count, u32 progress) {
    const V zero = _mm256_setzero_si256();
    size_t i = 0;
    if (progress <= 128) {
        const V alpha = Set16(SoftWipeAlpha(progress));
        const auto weights = [&](V r) { return _mm256_srli_epi16(_mm256_mullo_epi16(r, alpha), 8); };
        for (; i + 32 <= count; i += 32) {
            const V vr = Load256(ramp + i);
            Store256(dst + i, LerpBytes(Load256(a + i), Load256(b + i), weights(_mm256_unpacklo_epi8(vr, zero)),
                                        weights(_mm256_unpackhi_epi8(vr, zero))));
        }
    } else {
        const V level = _mm256_set1_epi8(static_cast<char>(SoftWipeLevel(progress)));
        for (; i + 32 <= count; i += 32) {
            const V vm = _mm256_adds_epu8(Load256(ramp + i), level);
            Store256(dst + i, LerpBytes(Load256(a + i), Load256(b + i), _mm256_unpacklo_epi8(vm, zero),
                                        _mm256_unpackhi_epi8(vm, zero)));
        }
    }
    SoftWipe(dst + i, ramp + i, a + i, b + i, count - i, progress);
}

// Thirty-two 24-bit pixels at a time: the map's 32 levels compared once,
// then each 32-byte third of the pixels takes, byte by byte, the mask of
// the pixel the byte belongs to (the thirds start at pixels 0, 10 and 21,
// and each 16-byte half reads its six levels from one half of the map).
void ThresholdSelectX32(u8* dst, const u8* map, const u8* keep, const u8* target, s32 count, u32 progress) {
    s32 i = 0;
    if (progress < 255) {
        const V above = _mm256_set1_epi8(static_cast<char>(progress + 1));
        const V spread0 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                           5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        const V spread1 = _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,  //
                                           0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        const V spread2 = _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,  //
                                           10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
        for (; i + 32 <= count; i += 32) {
            const V level = Load256(map + i);
            const V kept = _mm256_cmpeq_epi8(_mm256_max_epu8(level, above), level);  // level > progress
            const V parts[3] = {_mm256_shuffle_epi8(_mm256_permute4x64_epi64(kept, 0x44), spread0),
                                _mm256_shuffle_epi8(kept, spread1),
                                _mm256_shuffle_epi8(_mm256_permute4x64_epi64(kept, 0xEE), spread2)};
            for (s32 k = 0; k < 3; ++k) {
                const s32 at = 3 * i + 32 * k;
                Store256(dst + at, SelectW(parts[k], Load256(keep + at), Load256(target + at)));
            }
        }
    }
    ThresholdSelect(dst + 3 * i, map + i, keep + 3 * i, target + 3 * i, count - i, progress);
}

// The 128-bit rows with the wide ones put in.
constexpr RowOps Widen(RowOps rows) {
    rows.copy32To24 = Copy32To24x8;
    rows.blend32To24 = Blend32To24x8;
    rows.blend32To32 = Blend32To32x16;
    rows.maskOver32 = MaskOver32x16;
    rows.crossfade = CrossfadeX32;
    rows.alphaMapBlend = AlphaMapBlendX32;
    rows.thresholdSelect = ThresholdSelectX32;
    rows.softWipe = SoftWipeX32;
    return rows;
}

constexpr RowOps kWideRows = Widen(kRows);

}  // namespace
}  // namespace avx2
}  // namespace velmora::raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace velmora::raster {
namespace {
bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
}  // namespace

const RowOps* Avx2Rows() {
    static const bool available = ProcessorHasAvx2();
    return available ? &avx2::kWideRows : nullptr;
}

}  // namespace velmora::raster

#else

namespace velmora::raster {
const RowOps* Avx2Rows() { return nullptr; }
}  // namespace velmora::raster

#endif
