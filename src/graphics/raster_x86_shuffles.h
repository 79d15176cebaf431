// The 24-bit packing and alpha spreading of the vector rows done with byte
// shuffles (SSSE3 and later). Not a standalone header: included inside a
// variant's anonymous namespace after raster_x86_ops.h, like it.

// Four packed BGR pixels into four 32-bit lanes with a zero top byte.
inline __m128i Load24x4(const u8* p) {
    const __m128i bytes =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), LoadU32v(p + 8));
    return _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
}

// Four 32-bit lanes back as four packed BGR pixels; the top bytes are dropped.
inline void Store24x4(u8* p, __m128i v) {
    const __m128i packed =
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
    Store32(p + 8, static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8))));
}

// Each pixel's word 3 copied into all four of its words.
inline __m128i AlphaWords(__m128i v16) {
    return _mm_shuffle_epi8(v16, _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
}
