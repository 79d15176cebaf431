// Shared helpers of the vector rows. Not a standalone header: each vector
// row file includes it inside its own anonymous namespace, after the
// intrinsics headers and raster_rules.h, so that every instruction-set
// variant gets private copies compiled for its own target.

inline __m128i Load128(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store128(u8* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i LoadU32v(const u8* p) { return _mm_cvtsi32_si128(static_cast<int>(Load32(p))); }

inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Pack16(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }

// Coverage bytes 0 and 1 of `bytes` (zero-extended words) spread over the
// words of two pixels, and bytes 2 and 3 likewise.
inline void SpreadFour(__m128i bytes, __m128i* lo, __m128i* hi) {
    const __m128i words = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    *lo = _mm_unpacklo_epi32(pairs, pairs);
    *hi = _mm_unpackhi_epi32(pairs, pairs);
}

// d + floor((s - d) * a / 256) per word, as (d * (256 - a) + s * a) >> 8,
// which never leaves 16 unsigned bits for bytes and a <= 255.
inline __m128i Lerp16(__m128i d, __m128i s, __m128i a) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, a)), 8);
}

inline bool AnySetMask(__m128i mask) { return _mm_movemask_epi8(mask) != 0; }

inline __m128i Mul16(__m128i p, __m128i q) { return _mm_srli_epi16(_mm_mullo_epi16(p, q), 8); }

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Four pixels as 16-bit words: pixels 0 and 1 in lo, 2 and 3 in hi.
struct Words {
    __m128i lo, hi;
};

// Values held in the low word of each 32-bit lane spread over the four
// words of their pixel.
inline Words SpreadLanes(__m128i lanes) {
    const __m128i a = _mm_unpacklo_epi32(lanes, lanes), b = _mm_unpackhi_epi32(lanes, lanes);
    return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0), 0), _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0), 0)};
}

// One half of Over4: two pixels in words, rw their reciprocal words.
inline __m128i OverHalf(__m128i dw, __m128i sw, __m128i daw, __m128i saw, __m128i rw, bool narrow) {
    const __m128i alphaWord = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i limit = _mm_set1_epi16(255);
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), saw);
    const __m128i srcPart = _mm_srli_epi16(_mm_mullo_epi16(sw, saw), 1);
    const __m128i x = _mm_srli_epi16(_mm_mullo_epi16(dw, inv), 1);
    __m128i colour;
    if (!narrow) {
        const __m128i dstPart = _mm_mulhi_epu16(x, _mm_slli_epi16(daw, 7));
        const __m128i n = _mm_add_epi16(srcPart, _mm_add_epi16(dstPart, dstPart));
        colour = _mm_min_epi16(_mm_mulhi_epu16(n, _mm_slli_epi16(rw, 2)), limit);
    } else {
        const __m128i xdLo = _mm_mullo_epi16(x, daw), xdHi = _mm_mulhi_epu16(x, daw);
        const __m128i dstPart = _mm_or_si128(_mm_slli_epi16(xdHi, 7), _mm_srli_epi16(xdLo, 9));
        const __m128i n = _mm_add_epi16(srcPart, _mm_add_epi16(dstPart, dstPart));
        const __m128i nrLo = _mm_mullo_epi16(n, rw), nrHi = _mm_mulhi_epu16(n, rw);
        colour = _mm_min_epi16(_mm_or_si128(_mm_slli_epi16(nrHi, 2), _mm_srli_epi16(nrLo, 14)), limit);
    }
    const __m128i D = _mm_add_epi16(_mm_slli_epi16(saw, 8), _mm_mullo_epi16(daw, inv));
    return Select(alphaWord, _mm_srli_epi16(D, 8), colour);
}

// OverPixel of four pixels. d and s are the pixels as words (the source's
// alpha words are not read), da and sa their alphas spread over each
// pixel's words, da32 and sa32 the same alphas in 32-bit lanes.
//
// The reciprocal floor(8388607 / D) + 1 comes from one float division of
// 8388606 by D: that quotient lies within 1/(2D) of 8388606 / D (the float
// error bound), whose fraction is a multiple of 1/D and at most 1 - 2/D, so
// it truncates to floor(8388607 / D) for every D but 1 and 47, which do not
// occur. D = 0 and D = 256 get 0, which makes their colour 0. Every
// intermediate stays in 16 unsigned bits: the 32-bit products of the formula
// are taken as high halves of products with pre-shifted factors, exact as
// long as the reciprocal times four fits 16 bits, that is for D above 512;
// the few alpha pairs below (sa and da both tiny) take the products in two
// halves instead.
inline Words Over4(const Words& d, const Words& s, const Words& da, const Words& sa, __m128i da32, __m128i sa32) {
    const __m128i D32 =
        _mm_add_epi32(_mm_slli_epi32(sa32, 8), _mm_mullo_epi16(da32, _mm_sub_epi32(_mm_set1_epi32(256), sa32)));
    __m128i k = _mm_cvttps_epi32(_mm_div_ps(_mm_set1_ps(8388606.0f), _mm_cvtepi32_ps(D32)));
    k = _mm_add_epi32(k, _mm_set1_epi32(1));
    const __m128i d256 = _mm_set1_epi32(256);
    k = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi32(D32, _mm_setzero_si128()), _mm_cmpeq_epi32(D32, d256)), k);
    const bool narrow =
        AnySetMask(_mm_and_si128(_mm_cmpgt_epi32(D32, d256), _mm_cmplt_epi32(D32, _mm_set1_epi32(513))));
    const Words r = SpreadLanes(k);
    return {OverHalf(d.lo, s.lo, da.lo, sa.lo, r.lo, narrow), OverHalf(d.hi, s.hi, da.hi, sa.hi, r.hi, narrow)};
}

inline __m128i AlphaBytes() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }

inline bool AllSet(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
