// CRC-32: a 256-entry table per byte position (slicing by 8) for short inputs and tails, and on
// processors with carry-less multiplication a folding path for long ones (256 bytes a round in
// 512-bit registers where the processor has them); every path gives the same register as one table
// lookup per byte.
#include "hashes.h"

#include <array>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define CRC32_HAVE_FOLDING 1
#endif

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ Polynomial : c >> 1;
        tables[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (int t = 1; t < 8; ++t) tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    }
    return tables;
}

constexpr CrcTables tables = makeTables();

std::uint32_t updateSliced(std::uint32_t crc, const std::uint8_t* p, std::size_t length) {
    while (length >= 8) {
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        // The tables assume little-endian words, which every target of this program has.
        low ^= crc;
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^
              tables[1][(high >> 16) & 0xFF] ^ tables[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) crc = (crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#ifdef CRC32_HAVE_FOLDING

#define CRC32_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

CRC32_FOLDING_TARGET inline __m128i load(const std::uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x times x^(n+32) and x^(n-32) (the two halves of k), added to the next 16 bytes.
CRC32_FOLDING_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

#define CRC32_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

CRC32_WIDE_TARGET inline __m512i foldWide(__m512i x, __m512i k, __m512i next) {
    __m512i low = _mm512_clmulepi64_epi128(x, k, 0x00);
    __m512i high = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_xor_si512(_mm512_xor_si512(low, high), next);
}

// Folds 256 bytes a round in four 512-bit registers (constants x^(2048±32) mod P), then the four
// into one with the 64-byte constants; its four 128-bit lanes are the four registers the 128-bit
// loop below carries on with. Takes at least 256 bytes and consumes a multiple of 256.
CRC32_WIDE_TARGET void foldWideRounds(std::uint32_t crc, const std::uint8_t*& p, std::size_t& length, __m128i x[4]) {
    // The zero-masking forms with every lane kept: the plain ones start from an undefined register.
    const __m512i fold16 = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_set_epi32(0x00000001, static_cast<int>(0x322d1430), 0x00000001, static_cast<int>(0x1542778a)));
    const __m512i fold4 = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_set_epi32(0x00000001, static_cast<int>(0xc6e41596), 0x00000001, static_cast<int>(0x54442bd4)));
    __m512i z0 =
        _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i z1 = _mm512_loadu_si512(p + 64);
    __m512i z2 = _mm512_loadu_si512(p + 128);
    __m512i z3 = _mm512_loadu_si512(p + 192);
    p += 256;
    length -= 256;
    while (length >= 256) {
        z0 = foldWide(z0, fold16, _mm512_loadu_si512(p));
        z1 = foldWide(z1, fold16, _mm512_loadu_si512(p + 64));
        z2 = foldWide(z2, fold16, _mm512_loadu_si512(p + 128));
        z3 = foldWide(z3, fold16, _mm512_loadu_si512(p + 192));
        p += 256;
        length -= 256;
    }
    z0 = foldWide(z0, fold4, z1);
    z0 = foldWide(z0, fold4, z2);
    z0 = foldWide(z0, fold4, z3);
    x[0] = _mm512_maskz_extracti32x4_epi32(0xF, z0, 0);
    x[1] = _mm512_maskz_extracti32x4_epi32(0xF, z0, 1);
    x[2] = _mm512_maskz_extracti32x4_epi32(0xF, z0, 2);
    x[3] = _mm512_maskz_extracti32x4_epi32(0xF, z0, 3);
}

bool detectWideFolding() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
}

const bool wideFoldingAvailable = detectWideFolding();

// Folds 64 bytes at a time with constants x^(512±32) and x^(128±32) mod P (bit-reflected), then
// reduces 128 bits to the 32-bit register with a Barrett step. Takes a length that is a multiple
// of 16 and at least 64.
CRC32_FOLDING_TARGET std::uint32_t updateFolded(std::uint32_t crc, const std::uint8_t* p, std::size_t length) {
    const __m128i fold4 =
        _mm_set_epi32(0x00000001, static_cast<int>(0xc6e41596), 0x00000001, static_cast<int>(0x54442bd4));
    const __m128i fold1 =
        _mm_set_epi32(0x00000000, static_cast<int>(0xccaa009e), 0x00000001, static_cast<int>(0x751997d0));
    const __m128i fold32 = _mm_set_epi32(0, 0, 0x00000001, static_cast<int>(0x63cd6124));
    const __m128i barrett =
        _mm_set_epi32(0x00000001, static_cast<int>(0xf7011641), 0x00000001, static_cast<int>(0xdb710641));
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x0, x1, x2, x3;
    if (wideFoldingAvailable && length >= 512) {
        __m128i x[4];
        foldWideRounds(crc, p, length, x);
        x0 = x[0];
        x1 = x[1];
        x2 = x[2];
        x3 = x[3];
    } else {
        x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
        x1 = load(p + 16);
        x2 = load(p + 32);
        x3 = load(p + 48);
        p += 64;
        length -= 64;
    }
    while (length >= 64) {
        x0 = fold(x0, fold4, load(p));
        x1 = fold(x1, fold4, load(p + 16));
        x2 = fold(x2, fold4, load(p + 32));
        x3 = fold(x3, fold4, load(p + 48));
        p += 64;
        length -= 64;
    }
    x0 = fold(x0, fold1, x1);
    x0 = fold(x0, fold1, x2);
    x0 = fold(x0, fold1, x3);
    while (length >= 16) {
        x0 = fold(x0, fold1, load(p));
        p += 16;
        length -= 16;
    }
    // 128 bits to 64.
    __m128i t = _mm_clmulepi64_si128(x0, fold1, 0x10);
    x0 = _mm_xor_si128(t, _mm_srli_si128(x0, 8));
    // 64 bits to 32.
    t = _mm_srli_si128(x0, 4);
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), fold32, 0x00);
    x0 = _mm_xor_si128(x0, t);
    // Barrett reduction to the register.
    t = x0;
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x10);
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x0, 1));
}

bool detectFolding() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

const bool foldingAvailable = detectFolding();

#endif

}  // namespace

Crc32State crc32Begin() { return 0xFFFFFFFFu; }

void crc32UpdateBytewise(Crc32State& state, const void* bytes, std::uint32_t length) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < length; ++i) state = (state >> 8) ^ tables[0][(state ^ p[i]) & 0xFF];
}

void crc32Update(Crc32State& state, const void* bytes, std::uint32_t length) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = length;
#ifdef CRC32_HAVE_FOLDING
    if (foldingAvailable && left >= 256) {
        std::size_t bulk = left & ~std::size_t{15};
        state = updateFolded(state, p, bulk);
        p += bulk;
        left -= bulk;
    }
#endif
    state = updateSliced(state, p, left);
}

bool crc32UsesCarrylessMultiply() {
#ifdef CRC32_HAVE_FOLDING
    return foldingAvailable;
#else
    return false;
#endif
}

std::string crc32Text(Crc32State state) {
    static const char digits[] = "0123456789abcdef";
    std::uint32_t value = ~state;
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return text;
}
