// The AVX2 kernel: the SSSE3 kernel's steps on 64 bytes a round. Shuffles and unpacks work within
// each 128-bit half, and each half holds its own words from start to end, so the halves never mix.
#include "gf16_kernel_tables.h"

#ifdef GF16_HAVE_VECTOR_KERNELS
#include <immintrin.h>

#define GF16_AVX2 __attribute__((target("avx2")))

namespace {

GF16_AVX2 __m256i bothHalves(const std::uint8_t* table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

}  // namespace

GF16_AVX2 void gf16MultiplyAddAvx2(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                                   std::uint16_t factor) {
    if (factor == 0) return;
    Gf16NibbleTables tables;
    gf16BuildNibbleTables(factor, tables);
    __m256i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = bothHalves(tables.low[k]);
        high[k] = bothHalves(tables.high[k]);
    }
    const __m256i evenThenOdd = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8,
                                                 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::size_t done = 0;
    for (; done + 64 <= length; done += 64) {
        const __m256i a =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + done)), evenThenOdd);
        const __m256i b =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + done + 32)), evenThenOdd);
        const __m256i lowBytes = _mm256_unpacklo_epi64(a, b);
        const __m256i highBytes = _mm256_unpackhi_epi64(a, b);
        const __m256i n0 = _mm256_and_si256(lowBytes, nibble);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lowBytes, 4), nibble);
        const __m256i n2 = _mm256_and_si256(highBytes, nibble);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(highBytes, 4), nibble);
        const __m256i productLow =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
        const __m256i productHigh =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
        __m256i* out = reinterpret_cast<__m256i*>(target + done);
        _mm256_storeu_si256(out,
                            _mm256_xor_si256(_mm256_loadu_si256(out), _mm256_unpacklo_epi8(productLow, productHigh)));
        _mm256_storeu_si256(
            out + 1, _mm256_xor_si256(_mm256_loadu_si256(out + 1), _mm256_unpackhi_epi8(productLow, productHigh)));
    }
    gf16MultiplyAddTail(target + done, source + done, length - done, tables);
}
#endif
