// MD5 as RFC 1321 defines it.
#include "hashes.h"

#include <cstring>

namespace {

inline std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The round functions in forms that need fewer dependent steps; each equals the RFC's F, G, H, I.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

#define MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);         \
    a = rotateLeft(a, s) + (b);

// G(x,y,z) = (x & z) | (y & ~z): the two halves never share a bit, so they can be added apart.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    a += ((c) & ~(d)) + (x) + (t);      \
    a += (b) & (d);                     \
    a = rotateLeft(a, s) + (b);

void transform(std::uint32_t state[4], const std::uint8_t* block) {
    std::uint32_t w[16];
    std::memcpy(w, block, 64);  // words are little-endian, as on every target of this program
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5_STEP(MD5_F, a, b, c, d, w[0], 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, w[1], 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, w[2], 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, w[3], 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, w[4], 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, w[5], 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, w[6], 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, w[7], 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, w[8], 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, w[9], 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, w[10], 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, w[11], 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, w[12], 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, w[13], 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, w[14], 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, w[15], 0x49b40821, 22)

    MD5_STEP_G(a, b, c, d, w[1], 0xf61e2562, 5)
    MD5_STEP_G(d, a, b, c, w[6], 0xc040b340, 9)
    MD5_STEP_G(c, d, a, b, w[11], 0x265e5a51, 14)
    MD5_STEP_G(b, c, d, a, w[0], 0xe9b6c7aa, 20)
    MD5_STEP_G(a, b, c, d, w[5], 0xd62f105d, 5)
    MD5_STEP_G(d, a, b, c, w[10], 0x02441453, 9)
    MD5_STEP_G(c, d, a, b, w[15], 0xd8a1e681, 14)
    MD5_STEP_G(b, c, d, a, w[4], 0xe7d3fbc8, 20)
    MD5_STEP_G(a, b, c, d, w[9], 0x21e1cde6, 5)
    MD5_STEP_G(d, a, b, c, w[14], 0xc33707d6, 9)
    MD5_STEP_G(c, d, a, b, w[3], 0xf4d50d87, 14)
    MD5_STEP_G(b, c, d, a, w[8], 0x455a14ed, 20)
    MD5_STEP_G(a, b, c, d, w[13], 0xa9e3e905, 5)
    MD5_STEP_G(d, a, b, c, w[2], 0xfcefa3f8, 9)
    MD5_STEP_G(c, d, a, b, w[7], 0x676f02d9, 14)
    MD5_STEP_G(b, c, d, a, w[12], 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, w[5], 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, w[8], 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, w[11], 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, w[14], 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, w[1], 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, w[4], 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, w[7], 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, w[10], 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, w[13], 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, w[0], 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, w[3], 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, w[6], 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, w[9], 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, w[12], 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, w[15], 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, w[2], 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, w[0], 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, w[7], 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, w[14], 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, w[5], 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, w[12], 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, w[3], 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, w[10], 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, w[1], 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, w[8], 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, w[15], 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, w[6], 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, w[13], 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, w[4], 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, w[11], 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, w[2], 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, w[9], 0xeb86d391, 21)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void md5Begin(Md5Context& context) {
    context.count[0] = 0;
    context.count[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void md5Update(Md5Context& context, const void* bytes, std::uint32_t length) {
    if (length == 0) return;
    const std::uint8_t* input = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t index = (context.count[0] >> 3) & 0x3F;
    std::uint32_t lowBits = context.count[0] + (length << 3);
    if (lowBits < context.count[0]) ++context.count[1];
    context.count[0] = lowBits;
    context.count[1] += length >> 29;

    std::uint32_t partLength = 64 - index;
    std::uint32_t i = 0;
    if (length >= partLength) {
        std::memcpy(context.buffer + index, input, partLength);
        transform(context.state, context.buffer);
        for (i = partLength; length - i >= 64; i += 64) transform(context.state, input + i);
        index = 0;
    }
    std::memcpy(context.buffer + index, input + i, length - i);
}

void md5Final(Md5Context& context, std::uint8_t digest[16]) {
    std::uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<std::uint8_t>(context.count[0] >> (8 * i));
        bits[i + 4] = static_cast<std::uint8_t>(context.count[1] >> (8 * i));
    }
    static const std::uint8_t padding[64] = {0x80};
    std::uint32_t index = (context.count[0] >> 3) & 0x3F;
    md5Update(context, padding, index < 56 ? 56 - index : 120 - index);
    md5Update(context, bits, 8);
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 4; ++i) digest[4 * w + i] = static_cast<std::uint8_t>(context.state[w] >> (8 * i));
    }
}

std::string md5FinalText(Md5Context& context) {
    std::uint8_t digest[16];
    md5Final(context, digest);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}
