// The SSSE3 kernel: 32 bytes (16 words) a round. The words' low and high bytes are gathered into
// a vector each, every nibble looks its product up in the factor's tables with a byte shuffle, and
// the low and high bytes of the products are interleaved back into words.
#include "gf16_kernel_tables.h"

#ifdef GF16_HAVE_VECTOR_KERNELS
#include <immintrin.h>

#define GF16_SSSE3 __attribute__((target("ssse3")))

GF16_SSSE3 void gf16MultiplyAddSsse3(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                                     std::uint16_t factor) {
    if (factor == 0) return;
    Gf16NibbleTables tables;
    gf16BuildNibbleTables(factor, tables);
    __m128i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.low[k]));
        high[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.high[k]));
    }
    const __m128i evenThenOdd = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    std::size_t done = 0;
    for (; done + 32 <= length; done += 32) {
        const __m128i a =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done)), evenThenOdd);
        const __m128i b =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done + 16)), evenThenOdd);
        const __m128i lowBytes = _mm_unpacklo_epi64(a, b);
        const __m128i highBytes = _mm_unpackhi_epi64(a, b);
        const __m128i n0 = _mm_and_si128(lowBytes, nibble);
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lowBytes, 4), nibble);
        const __m128i n2 = _mm_and_si128(highBytes, nibble);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(highBytes, 4), nibble);
        const __m128i productLow =
            _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(low[0], n0), _mm_shuffle_epi8(low[1], n1)),
                          _mm_xor_si128(_mm_shuffle_epi8(low[2], n2), _mm_shuffle_epi8(low[3], n3)));
        const __m128i productHigh =
            _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(high[0], n0), _mm_shuffle_epi8(high[1], n1)),
                          _mm_xor_si128(_mm_shuffle_epi8(high[2], n2), _mm_shuffle_epi8(high[3], n3)));
        __m128i* out = reinterpret_cast<__m128i*>(target + done);
        _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(productLow, productHigh)));
        _mm_storeu_si128(out + 1, _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(productLow, productHigh)));
    }
    gf16MultiplyAddTail(target + done, source + done, length - done, tables);
}
#endif
