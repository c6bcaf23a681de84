#pragma once
// A CRC-32 over a window of fixed length that slides one byte at a time in constant time. The CRC
// is linear: the register of a message is the register of its first byte followed by zeros XOR the
// register of the rest (and of the start value shifted by the length). So the byte that leaves the
// window is taken out with a table of each byte's share after `length` more bytes, which is the
// byte's own register times x^(8 * length) mod P.
#include "hashes.h"

#include <cstdint>

struct Crc32Window {
    std::uint64_t length = 0;
    std::uint32_t adding[256];   // one byte into the register (the plain CRC table)
    std::uint32_t leaving[256];  // a byte's share once `length` bytes follow it, start value included
};

// The tables for windows of length bytes (at least 1).
void crc32WindowFor(Crc32Window& window, std::uint64_t length);

// The register of the window once `in` enters and `out`, the byte length places before it, leaves.
// state is the register (crc32Begin() then crc32Update) of the window before the step.
inline Crc32State crc32Slide(const Crc32Window& window, Crc32State state, std::uint8_t out, std::uint8_t in) {
    return (state >> 8) ^ window.adding[(state ^ in) & 0xFF] ^ window.leaving[out];
}

// a * b mod P in the CRC's bit order (bit 31 is x^0), and x^(8 * bytes) mod P.
std::uint32_t crc32MultiplyModP(std::uint32_t a, std::uint32_t b);
std::uint32_t crc32ZerosFactor(std::uint64_t bytes);
