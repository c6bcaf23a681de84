// SHA-256 (FIPS 180-4): a portable block function, and on processors with the SHA extensions one
// built on sha256rnds2/sha256msg1/sha256msg2, chosen once per context.
#include "hashes.h"
#include "sha_blocks.h"

#ifdef SHA_HAVE_INSTRUCTIONS
#include <immintrin.h>
#endif

namespace {

alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline std::uint32_t rotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One round with the eight working variables named in place; the caller rotates the names. From
// round 16 on, the schedule word is made in the 16-word window as the round needs it.
#define SHA256_WORD(i)                                                                                           \
    (i < 16 ? w[i]                                                                                               \
            : (w[(i)&15] +=                                                                                      \
               (rotateRight(w[((i)-2) & 15], 17) ^ rotateRight(w[((i)-2) & 15], 19) ^ (w[((i)-2) & 15] >> 10)) + \
               w[((i)-7) & 15] +                                                                                 \
               (rotateRight(w[((i)-15) & 15], 7) ^ rotateRight(w[((i)-15) & 15], 18) ^ (w[((i)-15) & 15] >> 3))))

#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                                       \
    h += (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + (g ^ (e & (f ^ g))) + K[i] + SHA256_WORD(i); \
    d += h;                                                                                                           \
    h += (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) | (c & (a | b)));

#define SHA256_EIGHT(i)                         \
    SHA256_ROUND(a, b, c, d, e, f, g, h, i)     \
    SHA256_ROUND(h, a, b, c, d, e, f, g, i + 1) \
    SHA256_ROUND(g, h, a, b, c, d, e, f, i + 2) \
    SHA256_ROUND(f, g, h, a, b, c, d, e, i + 3) \
    SHA256_ROUND(e, f, g, h, a, b, c, d, i + 4) \
    SHA256_ROUND(d, e, f, g, h, a, b, c, i + 5) \
    SHA256_ROUND(c, d, e, f, g, h, a, b, i + 6) \
    SHA256_ROUND(b, c, d, e, f, g, h, a, i + 7)

void compressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = loadBigEndian(blocks + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        SHA256_EIGHT(0)
        SHA256_EIGHT(8)
        SHA256_EIGHT(16)
        SHA256_EIGHT(24)
        SHA256_EIGHT(32)
        SHA256_EIGHT(40)
        SHA256_EIGHT(48)
        SHA256_EIGHT(56)
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef SHA256_EIGHT
#undef SHA256_ROUND
#undef SHA256_WORD

#ifdef SHA_HAVE_INSTRUCTIONS

#define SHA256_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds: the state lives as ABEF and CDGH (A and C in the top lanes). Two rounds turn the
// old ABEF into the new CDGH, so each sha256rnds2 writes the register that held CDGH.
SHA256_TARGET inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int i) {
    __m128i wk = _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(K + i)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

// W[t..t+3] from w0 = W[t-16..], w1 = W[t-12..], w2 = W[t-8..], w3 = W[t-4..].
SHA256_TARGET inline __m128i nextWords(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    __m128i x = _mm_sha256msg1_epu32(w0, w1);
    x = _mm_add_epi32(x, _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(x, w3);
}

SHA256_TARGET void compressInstructions(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    dcba = _mm_shuffle_epi32(dcba, 0xB1);  // lanes b a d c
    hgfe = _mm_shuffle_epi32(hgfe, 0x1B);  // lanes h g f e
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);
        fourRounds(abef, cdgh, w0, 0);
        fourRounds(abef, cdgh, w1, 4);
        fourRounds(abef, cdgh, w2, 8);
        fourRounds(abef, cdgh, w3, 12);
        for (int i = 16; i < 64; i += 16) {
            w0 = nextWords(w0, w1, w2, w3);
            fourRounds(abef, cdgh, w0, i);
            w1 = nextWords(w1, w2, w3, w0);
            fourRounds(abef, cdgh, w1, i + 4);
            w2 = nextWords(w2, w3, w0, w1);
            fourRounds(abef, cdgh, w2, i + 8);
            w3 = nextWords(w3, w0, w1, w2);
            fourRounds(abef, cdgh, w3, i + 12);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i abfe = _mm_shuffle_epi32(abef, 0x1B);  // lanes a b e f
    const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);  // lanes g h c d
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(abfe, ghcd, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(ghcd, abfe, 8));
}

const ShaBlockFunction processorBlocks = compressInstructions;
const bool instructionsAvailable = detectShaInstructions();

#else

const ShaBlockFunction processorBlocks = compressPortable;  // never chosen: no context begins with it
const bool instructionsAvailable = false;

#endif

const std::uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

void compress(Sha256Context& context, const std::uint8_t* blocks, std::size_t count) {
    (context.instructions ? processorBlocks : compressPortable)(context.state, blocks, count);
}

}  // namespace

void sha256Begin(Sha256Context& context) { beginShaContext(context, initialState, instructionsAvailable); }

void sha256BeginPortable(Sha256Context& context) { beginShaContext(context, initialState, false); }

void sha256Update(Sha256Context& context, const void* bytes, std::uint32_t length) {
    if (length == 0) return;
    feedShaBlocks(context, bytes, length, compress);
}

std::string sha256FinalText(Sha256Context& context) {
    finishShaBlocks(context, compress);
    return hexOfWords(context.state, 8);
}

bool shaUsesProcessorInstructions() { return instructionsAvailable; }
