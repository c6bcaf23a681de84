#pragma once
// What the kernels share: the product tables of one factor. A word is four nibbles; the factor's
// product with each nibble in its place, as a low and a high byte, makes eight 16-byte tables for
// byte shuffles. The portable loop takes two 256-entry tables, one per byte of the word.
#include "gf16_kernels.h"

#include <cstdint>

struct Gf16NibbleTables {
    std::uint8_t low[4][16];   // low byte of factor * (v << 4k) for nibble k of value v
    std::uint8_t high[4][16];  // its high byte
};

void gf16BuildNibbleTables(std::uint16_t factor, Gf16NibbleTables& tables);

// The words after the last whole round of a wide kernel, looked up in its nibble tables.
void gf16MultiplyAddTail(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                         const Gf16NibbleTables& tables);

void gf16MultiplyAddPortable(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                             std::uint16_t factor);

#if defined(__i386__) || defined(__x86_64__)
#define GF16_HAVE_VECTOR_KERNELS 1
void gf16MultiplyAddSsse3(std::uint8_t* target, const std::uint8_t* source, std::size_t length, std::uint16_t factor);
void gf16MultiplyAddAvx2(std::uint8_t* target, const std::uint8_t* source, std::size_t length, std::uint16_t factor);
#endif
