#pragma once
// What SHA-256 and SHA-1 share: 64-byte blocks of big-endian words, the same padding, the digest
// as big-endian words in hex, and the test for the processor's SHA instructions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define SHA_HAVE_INSTRUCTIONS 1
#endif

inline std::uint32_t loadBigEndian(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// SHA leaf 7 EBX bit 29; the code around the instructions also needs SSSE3 and SSE4.1 (leaf 1 ECX
// bits 9 and 19). Every system these programs run on saves the XMM registers.
inline bool detectShaInstructions() {
#ifdef SHA_HAVE_INSTRUCTIONS
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && ((b >> 29) & 1);
#else
    return false;
#endif
}

// Updates the state words by count 64-byte blocks.
using ShaBlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

// A context at the start, bound to the processor's block function or the portable one for good.
template <typename Context, std::size_t Words>
void beginShaContext(Context& context, const std::uint32_t (&initial)[Words], bool instructions) {
    static_assert(sizeof context.state == sizeof initial);
    std::memcpy(context.state, initial, sizeof initial);
    context.length = 0;
    context.instructions = instructions;
}

// Hands whole blocks straight from the input to compress and keeps a partial one in the buffer.
template <typename Context, typename Compress>
void feedShaBlocks(Context& context, const void* bytes, std::uint32_t length, Compress compress) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = length;
    std::size_t held = static_cast<std::size_t>(context.length % 64);
    context.length += length;
    if (held != 0) {
        const std::size_t take = left < 64 - held ? left : 64 - held;
        std::memcpy(context.buffer + held, p, take);
        p += take;
        left -= take;
        held += take;
        if (held < 64) return;
        compress(context, context.buffer, 1);
    }
    if (left >= 64) {
        compress(context, p, left / 64);
        p += left / 64 * 64;
        left %= 64;
    }
    if (left != 0) std::memcpy(context.buffer, p, left);
}

// 0x80, zeros up to 56 bytes modulo 64, then the bit count as a 64-bit big-endian number.
template <typename Context, typename Compress>
void finishShaBlocks(Context& context, Compress compress) {
    const std::uint64_t bits = context.length * 8;
    std::size_t held = static_cast<std::size_t>(context.length % 64);
    context.buffer[held++] = 0x80;
    if (held > 56) {
        std::memset(context.buffer + held, 0, 64 - held);
        compress(context, context.buffer, 1);
        held = 0;
    }
    std::memset(context.buffer + held, 0, 56 - held);
    for (int i = 0; i < 8; ++i) context.buffer[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    compress(context, context.buffer, 1);
}

inline std::string hexOfWords(const std::uint32_t* words, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(count) * 8, '0');
    for (int w = 0; w < count; ++w) {
        for (int i = 0; i < 8; ++i)
            text[static_cast<std::size_t>(w * 8 + i)] = digits[(words[w] >> (28 - 4 * i)) & 0xF];
    }
    return text;
}
