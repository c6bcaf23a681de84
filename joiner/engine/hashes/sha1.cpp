// SHA-1 (FIPS 180-4): a portable block function, and on processors with the SHA extensions one
// built on sha1rnds4/sha1nexte/sha1msg1/sha1msg2, chosen once per context.
#include "hashes.h"
#include "sha_blocks.h"

#ifdef SHA_HAVE_INSTRUCTIONS
#include <immintrin.h>
#endif

namespace {

inline std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One round with the five working variables named in place: e takes the new a, b is turned by
// 30 bits, and the caller rotates the names. From round 16 on, the schedule word is made in the
// 16-word window as the round needs it.
#define SHA1_WORD(i) \
    (i < 16 ? w[i] : (w[(i)&15] = rotateLeft(w[((i)-3) & 15] ^ w[((i)-8) & 15] ^ w[((i)-14) & 15] ^ w[(i)&15], 1)))

#define SHA1_ROUND(a, b, c, d, e, f, k, i)            \
    e += rotateLeft(a, 5) + (f) + (k) + SHA1_WORD(i); \
    b = rotateLeft(b, 30);

#define SHA1_CHOOSE(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJORITY(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))

#define SHA1_FIVE(f, k, i)                          \
    SHA1_ROUND(a, b, c, d, e, f(b, c, d), k, i)     \
    SHA1_ROUND(e, a, b, c, d, f(a, b, c), k, i + 1) \
    SHA1_ROUND(d, e, a, b, c, f(e, a, b), k, i + 2) \
    SHA1_ROUND(c, d, e, a, b, f(d, e, a), k, i + 3) \
    SHA1_ROUND(b, c, d, e, a, f(c, d, e), k, i + 4)

void compressPortable(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = loadBigEndian(blocks + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        SHA1_FIVE(SHA1_CHOOSE, 0x5a827999u, 0)
        SHA1_FIVE(SHA1_CHOOSE, 0x5a827999u, 5)
        SHA1_FIVE(SHA1_CHOOSE, 0x5a827999u, 10)
        SHA1_FIVE(SHA1_CHOOSE, 0x5a827999u, 15)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 20)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 25)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 30)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 35)
        SHA1_FIVE(SHA1_MAJORITY, 0x8f1bbcdcu, 40)
        SHA1_FIVE(SHA1_MAJORITY, 0x8f1bbcdcu, 45)
        SHA1_FIVE(SHA1_MAJORITY, 0x8f1bbcdcu, 50)
        SHA1_FIVE(SHA1_MAJORITY, 0x8f1bbcdcu, 55)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 60)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 65)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 70)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 75)
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#undef SHA1_FIVE
#undef SHA1_WORD
#undef SHA1_ROUND
#undef SHA1_CHOOSE
#undef SHA1_PARITY
#undef SHA1_MAJORITY

#ifdef SHA_HAVE_INSTRUCTIONS

#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds with round function F. The E of a group is A of the group before it turned by 30
// bits, which sha1nexte adds to the first schedule word; `before` keeps that earlier ABCD.
template <int F>
SHA1_TARGET inline void fourRounds(__m128i& abcd, __m128i& before, __m128i w) {
    const __m128i ew = _mm_sha1nexte_epu32(before, w);
    before = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, ew, F);
}

// W[t..t+3] (W[t] in the top lane) from w0 = W[t-16..], w1 = W[t-12..], w2 = W[t-8..], w3 = W[t-4..].
SHA1_TARGET inline __m128i nextWords(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3);
}

SHA1_TARGET void compressInstructions(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);
        __m128i before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
        fourRounds<0>(abcd, before, w1);
        fourRounds<0>(abcd, before, w2);
        fourRounds<0>(abcd, before, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourRounds<0>(abcd, before, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourRounds<1>(abcd, before, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourRounds<1>(abcd, before, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourRounds<1>(abcd, before, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourRounds<1>(abcd, before, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourRounds<1>(abcd, before, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourRounds<2>(abcd, before, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourRounds<2>(abcd, before, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourRounds<2>(abcd, before, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourRounds<2>(abcd, before, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourRounds<2>(abcd, before, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourRounds<3>(abcd, before, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourRounds<3>(abcd, before, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourRounds<3>(abcd, before, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourRounds<3>(abcd, before, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourRounds<3>(abcd, before, w3);
        // The final E is the last group's starting A turned by 30 bits, plus E of the block's start.
        e = _mm_sha1nexte_epu32(before, e);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

const ShaBlockFunction processorBlocks = compressInstructions;
const bool instructionsAvailable = detectShaInstructions();

#else

const ShaBlockFunction processorBlocks = compressPortable;  // never chosen: no context begins with it
const bool instructionsAvailable = false;

#endif

const std::uint32_t initialState[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

void compress(Sha1Context& context, const std::uint8_t* blocks, std::size_t count) {
    (context.instructions ? processorBlocks : compressPortable)(context.state, blocks, count);
}

}  // namespace

void sha1Begin(Sha1Context& context) { beginShaContext(context, initialState, instructionsAvailable); }

void sha1BeginPortable(Sha1Context& context) { beginShaContext(context, initialState, false); }

void sha1Update(Sha1Context& context, const void* bytes, std::uint32_t length) {
    if (length == 0) return;
    feedShaBlocks(context, bytes, length, compress);
}

std::string sha1FinalText(Sha1Context& context) {
    finishShaBlocks(context, compress);
    return hexOfWords(context.state, 5);
}
