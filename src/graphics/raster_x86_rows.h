// The vector rows, shared by every x86 variant. Not a standalone header:
// included inside a variant's anonymous namespace after raster_x86_ops.h and
// the variant's Load24x4, Store24x4 and AlphaWords. Every row gives exactly
// the bytes of its scalar twin; groups of four pixels (or sixteen bytes) go
// through the vector code and the tail of a row through the same per-pixel
// rules the scalar rows use. Packed 24-bit pixels are read and written
// exactly twelve bytes at a time, so nothing past the end of a row is
// touched.

// Rows of four pixels or more end on a group that overlaps the one before:
// a copy stores the same bytes twice, and a blend works that group out
// before anything is stored, from the bytes as they were, so that the pixels
// both groups cover get the same values from either.

void Copy32To24(u8* dst, const u8* src, s32 count) {
    if (count < 4) {
        for (s32 i = 0; i < count; ++i) Store24(dst + 3 * i, Load32(src + 4 * i));
        return;
    }
    s32 i = 0;
    for (; i + 4 <= count; i += 4) Store24x4(dst + 3 * i, Load128(src + 4 * i));
    if (i < count) Store24x4(dst + 3 * (count - 4), Load128(src + 4 * (count - 4)));
}

// The blend alpha of four pixels' words: the source alpha, scaled by the
// opacity when the blit is faded.
template <bool kFaded>
inline __m128i BlendAlpha(__m128i s16, __m128i scaleWords) {
    const __m128i a = AlphaWords(s16);
    return kFaded ? _mm_srli_epi16(_mm_mullo_epi16(a, scaleWords), 8) : a;
}

template <bool kFaded>
inline __m128i Blended32To24(const u8* dst, __m128i s, __m128i scaleWords) {
    const __m128i d = Load24x4(dst);
    const __m128i sl = Lo16(s), sh = Hi16(s);
    const __m128i al = BlendAlpha<kFaded>(sl, scaleWords), ah = BlendAlpha<kFaded>(sh, scaleWords);
    return Pack16(Lerp16(Lo16(d), sl, al), Lerp16(Hi16(d), sh, ah));
}

template <bool kFaded>
inline void Blend32To24Group(u8* dst, __m128i s, __m128i scaleWords) {
    Store24x4(dst, Blended32To24<kFaded>(dst, s, scaleWords));
}

// 1 when none of the eight pixels of two groups is visible.
inline bool BothClear(__m128i a, __m128i b) {
    return AllSet(_mm_cmpeq_epi32(_mm_srli_epi32(_mm_or_si128(a, b), 24), _mm_setzero_si128()));
}

// Transparent stretches are skipped eight pixels at a time: a finer test
// costs more in mispredictions on busy pictures than it saves.
template <bool kFaded>
void Blend32To24Rows(u8* dst, const u8* src, s32 count, u32 scale) {
    if (count < 4) {
        for (s32 i = 0; i < count; ++i) {
            const u32 s = Load32(src + 4 * i);
            Store24(dst + 3 * i, BlendPixel(Load24(dst + 3 * i), s, ScaledAlpha(PixelAlpha(s), scale)));
        }
        return;
    }
    const __m128i scaleWords = _mm_set1_epi16(static_cast<s16>(scale));
    const bool ragged = (count & 3) != 0;
    u8* const lastDst = dst + 3 * (count - 4);
    const __m128i last =
        ragged ? Blended32To24<kFaded>(lastDst, Load128(src + 4 * (count - 4)), scaleWords) : _mm_setzero_si128();
    s32 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s0 = Load128(src + 4 * i), s1 = Load128(src + 4 * i + 16);
        if (BothClear(s0, s1)) continue;
        Blend32To24Group<kFaded>(dst + 3 * i, s0, scaleWords);
        Blend32To24Group<kFaded>(dst + 3 * i + 12, s1, scaleWords);
    }
    if (i + 4 <= count) Blend32To24Group<kFaded>(dst + 3 * i, Load128(src + 4 * i), scaleWords);
    if (ragged) Store24x4(lastDst, last);
}

void Blend32To24(u8* dst, const u8* src, s32 count, u32 scale) {
    if (scale == 256) {
        Blend32To24Rows<false>(dst, src, count, scale);
    } else {
        Blend32To24Rows<true>(dst, src, count, scale);
    }
}

template <bool kFaded>
inline __m128i Multiplied32To24(const u8* dst, __m128i s, __m128i scaleWords) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i d = Load24x4(dst);
    const __m128i sl = Lo16(s), sh = Hi16(s), dl = Lo16(d), dh = Hi16(d);
    const __m128i al = BlendAlpha<kFaded>(sl, scaleWords), ah = BlendAlpha<kFaded>(sh, scaleWords);
    const __m128i ml = Mul16(dl, sl), mh = Mul16(dh, sh);
    const __m128i rl = Select(_mm_cmpeq_epi16(al, full), ml, Lerp16(dl, ml, al));
    const __m128i rh = Select(_mm_cmpeq_epi16(ah, full), mh, Lerp16(dh, mh, ah));
    return Pack16(rl, rh);
}

template <bool kFaded>
inline void Multiply32To24Group(u8* dst, __m128i s, __m128i scaleWords) {
    Store24x4(dst, Multiplied32To24<kFaded>(dst, s, scaleWords));
}

template <bool kFaded>
void Multiply32To24Rows(u8* dst, const u8* src, s32 count, u32 scale) {
    if (count < 4) {
        for (s32 i = 0; i < count; ++i) {
            const u32 s = Load32(src + 4 * i);
            Store24(dst + 3 * i, MultiplyRule24(Load24(dst + 3 * i), s, ScaledAlpha(PixelAlpha(s), scale)));
        }
        return;
    }
    const __m128i scaleWords = _mm_set1_epi16(static_cast<s16>(scale));
    const bool ragged = (count & 3) != 0;
    u8* const lastDst = dst + 3 * (count - 4);
    const __m128i last =
        ragged ? Multiplied32To24<kFaded>(lastDst, Load128(src + 4 * (count - 4)), scaleWords) : _mm_setzero_si128();
    s32 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s0 = Load128(src + 4 * i), s1 = Load128(src + 4 * i + 16);
        if (BothClear(s0, s1)) continue;
        Multiply32To24Group<kFaded>(dst + 3 * i, s0, scaleWords);
        Multiply32To24Group<kFaded>(dst + 3 * i + 12, s1, scaleWords);
    }
    if (i + 4 <= count) Multiply32To24Group<kFaded>(dst + 3 * i, Load128(src + 4 * i), scaleWords);
    if (ragged) Store24x4(lastDst, last);
}

void Multiply32To24(u8* dst, const u8* src, s32 count, u32 scale) {
    if (scale == 256) {
        Multiply32To24Rows<false>(dst, src, count, scale);
    } else {
        Multiply32To24Rows<true>(dst, src, count, scale);
    }
}

void Blend32To32(u8* dst, const u8* src, s32 count, bool keepAlpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    s32 i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = Load128(src + 4 * i);
        const __m128i sa = _mm_srli_epi32(s, 24);
        const __m128i saZero = _mm_cmpeq_epi32(sa, zero);
        if (AllSet(saZero)) continue;
        const __m128i d = Load128(dst + 4 * i);
        const __m128i da = _mm_srli_epi32(d, 24);
        const __m128i saFull = _mm_cmpeq_epi32(sa, full);
        const __m128i daZero = _mm_cmpeq_epi32(da, zero);
        // Copies and untouched pixels only (a sprite's inside and outside).
        if (AllSet(_mm_or_si128(_mm_or_si128(saZero, saFull), daZero))) {
            const __m128i kept = keepAlpha ? Select(AlphaBytes(), d, s) : s;
            Store128(dst + 4 * i, Select(keepAlpha ? _mm_or_si128(saZero, daZero) : saZero, d, kept));
            continue;
        }
        const __m128i daFull = _mm_cmpeq_epi32(da, full);
        const __m128i sl = Lo16(s), sh = Hi16(s), dl = Lo16(d), dh = Hi16(d);
        const __m128i sal = AlphaWords(sl), sah = AlphaWords(sh);
        // BlendPixel keeps the destination's fourth byte.
        const __m128i blend = Select(AlphaBytes(), d, Pack16(Lerp16(dl, sl, sal), Lerp16(dh, sh, sah)));
        __m128i r = blend;
        const __m128i easy = _mm_or_si128(_mm_or_si128(saZero, saFull), _mm_or_si128(daZero, daFull));
        if (!AllSet(easy)) {
            const Words o = Over4({dl, dh}, {sl, sh}, {AlphaWords(dl), AlphaWords(dh)}, {sal, sah}, da, sa);
            __m128i over = Pack16(o.lo, o.hi);
            if (keepAlpha) over = Select(AlphaBytes(), d, over);
            r = Select(daFull, blend, over);
        }
        if (keepAlpha) {
            r = Select(saFull, Select(AlphaBytes(), d, s), r);
            r = Select(_mm_or_si128(saZero, daZero), d, r);
        } else {
            r = Select(_mm_or_si128(saFull, daZero), s, r);
            r = Select(saZero, d, r);
        }
        Store128(dst + 4 * i, r);
    }
    for (; i < count; ++i) Store32(dst + 4 * i, BlendRule32(Load32(dst + 4 * i), Load32(src + 4 * i), keepAlpha));
}

// A 24-bit colour laid over 48 bytes (sixteen pixels): pattern[k] is the
// colour byte that falls on byte k of each 16-byte third.
struct ColourPattern24 {
    __m128i lo[3], hi[3];
    explicit ColourPattern24(u32 colour) {
        alignas(16) u8 bytes[48];
        for (int k = 0; k < 48; ++k) bytes[k] = static_cast<u8>(colour >> (8 * (k % 3)));
        for (int j = 0; j < 3; ++j) {
            const __m128i v = Load128(bytes + 16 * j);
            lo[j] = Lo16(v);
            hi[j] = Hi16(v);
        }
    }
};

void BlendColour24(u8* dst, s32 count, u32 colour, u32 alpha) {
    const ColourPattern24 c(colour);
    const __m128i a = _mm_set1_epi16(static_cast<s16>(alpha));
    s32 i = 0;
    for (; i + 16 <= count; i += 16) {
        u8* p = dst + 3 * i;
        for (int j = 0; j < 3; ++j) {
            const __m128i d = Load128(p + 16 * j);
            Store128(p + 16 * j, Pack16(Lerp16(Lo16(d), c.lo[j], a), Lerp16(Hi16(d), c.hi[j], a)));
        }
    }
    for (; i < count; ++i) Store24(dst + 3 * i, BlendPixel(Load24(dst + 3 * i), colour, alpha));
}

void MultiplyColour24(u8* dst, s32 count, u32 colour, u32 alpha) {
    const ColourPattern24 c(colour);
    const __m128i a = _mm_set1_epi16(static_cast<s16>(alpha));
    s32 i = 0;
    for (; i + 16 <= count; i += 16) {
        u8* p = dst + 3 * i;
        for (int j = 0; j < 3; ++j) {
            const __m128i d = Load128(p + 16 * j);
            const __m128i dl = Lo16(d), dh = Hi16(d);
            Store128(p + 16 * j,
                     Pack16(Lerp16(dl, Mul16(dl, c.lo[j]), a), Lerp16(dh, Mul16(dh, c.hi[j]), a)));
        }
    }
    for (; i < count; ++i) {
        const u32 d = Load24(dst + 3 * i);
        Store24(dst + 3 * i, BlendPixel(d, MultiplyPixel(d, colour), alpha));
    }
}

inline __m128i ColourWords(u32 colour) { return Lo16(_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFF))); }

void MaskBlend24(u8* dst, const u8* mask, s32 count, u32 colour) {
    const __m128i c = ColourWords(colour);
    s32 i = 0;
    for (; i + 4 <= count; i += 4) {
        const u32 m4 = Load32(mask + i);
        if (m4 == 0) continue;  // coverage 0 leaves the pixel
        __m128i ml, mh;
        SpreadFour(_mm_cvtsi32_si128(static_cast<int>(m4)), &ml, &mh);
        const __m128i d = Load24x4(dst + 3 * i);
        Store24x4(dst + 3 * i, Pack16(Lerp16(Lo16(d), c, ml), Lerp16(Hi16(d), c, mh)));
    }
    for (; i < count; ++i) Store24(dst + 3 * i, BlendPixel(Load24(dst + 3 * i), colour, mask[i]));
}

void MaskMultiply24(u8* dst, const u8* mask, s32 count, u32 colour) {
    const __m128i c = ColourWords(colour);
    s32 i = 0;
    for (; i + 4 <= count; i += 4) {
        const u32 m4 = Load32(mask + i);
        if (m4 == 0) continue;
        __m128i ml, mh;
        SpreadFour(_mm_cvtsi32_si128(static_cast<int>(m4)), &ml, &mh);
        const __m128i d = Load24x4(dst + 3 * i);
        const __m128i dl = Lo16(d), dh = Hi16(d);
        Store24x4(dst + 3 * i, Pack16(Lerp16(dl, Mul16(dl, c), ml), Lerp16(dh, Mul16(dh, c), mh)));
    }
    for (; i < count; ++i) {
        const u32 d = Load24(dst + 3 * i);
        Store24(dst + 3 * i, BlendPixel(d, MultiplyPixel(d, colour), mask[i]));
    }
}

// Four pixels at dst under the coverage bytes at mask, by the rules of
// OverRule.
inline void MaskOver32Group(u8* dst, const u8* mask, __m128i c, __m128i colourBytes, bool keepAlpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i d = Load128(dst);
    const __m128i da = _mm_srli_epi32(d, 24);
    const __m128i daZero = _mm_cmpeq_epi32(da, zero);
    if (keepAlpha && AllSet(daZero)) return;
    const __m128i m4 = _mm_cvtsi32_si128(static_cast<int>(Load32(mask)));
    // Coverage bytes moved to the top byte of each lane: the colour's alpha there.
    const __m128i m32 = _mm_unpacklo_epi16(_mm_setzero_si128(), _mm_unpacklo_epi8(_mm_setzero_si128(), m4));
    const __m128i empty = _mm_or_si128(colourBytes, m32);
    if (AllSet(daZero)) {
        Store128(dst, empty);
        return;
    }
    const __m128i daFull = _mm_cmpeq_epi32(da, full);
    __m128i ml, mh;
    SpreadFour(m4, &ml, &mh);
    const __m128i dl = Lo16(d), dh = Hi16(d);
    const __m128i blend = Select(AlphaBytes(), d, Pack16(Lerp16(dl, c, ml), Lerp16(dh, c, mh)));
    __m128i r = blend;
    if (!AllSet(_mm_or_si128(daZero, daFull))) {
        const Words o =
            Over4({dl, dh}, {c, c}, {AlphaWords(dl), AlphaWords(dh)}, {ml, mh}, da, _mm_srli_epi32(m32, 24));
        __m128i over = Pack16(o.lo, o.hi);
        if (keepAlpha) over = Select(AlphaBytes(), d, over);
        r = Select(daFull, blend, over);
    }
    r = Select(daZero, keepAlpha ? d : empty, r);
    Store128(dst, r);
}

// A ragged row ends on a group that overlaps the one before, worked out on
// a copy of the pixels as they were and stored last.
void MaskOver32(u8* dst, const u8* mask, s32 count, u32 colour, bool keepAlpha) {
    const __m128i c = ColourWords(colour);
    const __m128i colourBytes = _mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFF));
    if (count < 4) {
        for (s32 i = 0; i < count; ++i) Store32(dst + 4 * i, OverRule(Load32(dst + 4 * i), colour, mask[i], keepAlpha));
        return;
    }
    const bool ragged = (count & 3) != 0;
    alignas(16) u8 last[16] = {};
    if (ragged) {
        std::memcpy(last, dst + 4 * (count - 4), sizeof last);
        MaskOver32Group(last, mask + count - 4, c, colourBytes, keepAlpha);
    }
    for (s32 i = 0; i + 4 <= count; i += 4) MaskOver32Group(dst + 4 * i, mask + i, c, colourBytes, keepAlpha);
    if (ragged) std::memcpy(dst + 4 * (count - 4), last, sizeof last);
}

void ExpandBgrToBgra(u8* dst, const u8* src, s32 count) {
    s32 i = 0;
    for (; i + 4 <= count; i += 4) Store128(dst + 4 * i, _mm_or_si128(Load24x4(src + 3 * i), AlphaBytes()));
    for (; i < count; ++i) Store32(dst + 4 * i, Load24(src + 3 * i) | 0xFF000000u);
}

void SubtractLevel(u8* dst, const u8* src, size_t count, u32 level) {
    const __m128i l = _mm_set1_epi8(static_cast<char>(level));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) Store128(dst + i, _mm_subs_epu8(Load128(src + i), l));
    for (; i < count; ++i) dst[i] = static_cast<u8>(src[i] > level ? src[i] - level : 0);
}

void AddLevel(u8* dst, const u8* src, size_t count, u32 level) {
    const __m128i l = _mm_set1_epi8(static_cast<char>(level));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) Store128(dst + i, _mm_adds_epu8(Load128(src + i), l));
    for (; i < count; ++i) {
        const u32 v = src[i] + level;
        dst[i] = static_cast<u8>(v > 255 ? 255 : v);
    }
}

inline u8 Lerp(u32 a, u32 b, u32 alpha) { return static_cast<u8>((a * (256 - alpha) + b * alpha) >> 8); }

void Crossfade(u8* dst, const u8* a, const u8* b, size_t count, u32 alpha) {
    const __m128i w = _mm_set1_epi16(static_cast<s16>(alpha));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i va = Load128(a + i), vb = Load128(b + i);
        Store128(dst + i, Pack16(Lerp16(Lo16(va), Lo16(vb), w), Lerp16(Hi16(va), Hi16(vb), w)));
    }
    for (; i < count; ++i) dst[i] = Lerp(a[i], b[i], alpha);
}

// Sixteen bytes of a toward b, each by its weight: the low eight's weights
// in mLo, the high eight's in mHi.
inline __m128i LerpBytes(__m128i va, __m128i vb, __m128i mLo, __m128i mHi) {
    return Pack16(Lerp16(Lo16(va), Lo16(vb), mLo), Lerp16(Hi16(va), Hi16(vb), mHi));
}

void AlphaMapBlend(u8* dst, const u8* map, const u8* a, const u8* b, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i vm = Load128(map + i);
        Store128(dst + i, LerpBytes(Load128(a + i), Load128(b + i), Lo16(vm), Hi16(vm)));
    }
    for (; i < count; ++i) dst[i] = Lerp(a[i], b[i], map[i]);
}

// The weights of sixteen ramp bytes made in registers: a product with the
// fade's alpha up to progress 128, a saturating add after it.
void SoftWipe(u8* dst, const u8* ramp, const u8* a, const u8* b, size_t count, u32 progress) {
    size_t i = 0;
    if (progress <= 128) {
        const __m128i alpha = _mm_set1_epi16(static_cast<s16>(SoftWipeAlpha(progress)));
        for (; i + 16 <= count; i += 16) {
            const __m128i vr = Load128(ramp + i);
            Store128(dst + i, LerpBytes(Load128(a + i), Load128(b + i), Mul16(Lo16(vr), alpha), Mul16(Hi16(vr), alpha)));
        }
    } else {
        const __m128i level = _mm_set1_epi8(static_cast<char>(SoftWipeLevel(progress)));
        for (; i + 16 <= count; i += 16) {
            const __m128i vm = _mm_adds_epu8(Load128(ramp + i), level);
            Store128(dst + i, LerpBytes(Load128(a + i), Load128(b + i), Lo16(vm), Hi16(vm)));
        }
    }
    for (; i < count; ++i) dst[i] = Lerp(a[i], b[i], SoftWipeWeight(ramp[i], progress));
}

void Average(u8* dst, const u8* a, const u8* b, size_t count) {
    const __m128i one = _mm_set1_epi8(1);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i va = Load128(a + i), vb = Load128(b + i);
        // pavgb rounds up; take the odd sums back down.
        Store128(dst + i, _mm_sub_epi8(_mm_avg_epu8(va, vb), _mm_and_si128(_mm_xor_si128(va, vb), one)));
    }
    for (; i < count; ++i) dst[i] = static_cast<u8>((a[i] + b[i]) >> 1);
}

void ThresholdSelect(u8* dst, const u8* map, const u8* keep, const u8* target, s32 count, u32 progress) {
    s32 i = 0;
    if (progress < 255) {
        const __m128i above = _mm_set1_epi8(static_cast<char>(progress + 1));
        for (; i + 4 <= count; i += 4) {
            const __m128i level = LoadU32v(map + i);
            const __m128i kept = _mm_cmpeq_epi8(_mm_max_epu8(level, above), level);  // level > progress
            const __m128i bytes = _mm_unpacklo_epi8(kept, kept);
            const __m128i lanes = _mm_unpacklo_epi16(bytes, bytes);
            const __m128i k = Load24x4(keep + 3 * i);
            const __m128i t = Load24x4(target + 3 * i);
            Store24x4(dst + 3 * i, Select(lanes, k, t));
        }
    }
    for (; i < count; ++i) {
        const u8* from = map[i] > progress ? keep + 3 * i : target + 3 * i;
        u8* to = dst + 3 * i;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

constexpr RowOps kRows = {
    Copy32To24,  Blend32To24,    Multiply32To24, Blend32To32,     BlendColour24, MultiplyColour24,
    MaskBlend24, MaskMultiply24, MaskOver32,     ExpandBgrToBgra, SubtractLevel, AddLevel,
    Crossfade,   AlphaMapBlend,  Average,        ThresholdSelect, SoftWipe,
};
