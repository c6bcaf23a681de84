#pragma once
// Arithmetic in GF(2^16) as recovery sets use it: polynomials over GF(2) modulo
// x^16 + x^12 + x^3 + x + 1 (0x1100B), 2 a generator of the 65,535 non-zero elements. Adding is XOR.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t Gf16Polynomial = 0x1100B;
constexpr std::uint32_t Gf16Order = 65535;  // how many non-zero elements; exponents count modulo this

std::uint16_t gf16Multiply(std::uint16_t a, std::uint16_t b);
// The element times which a gives 1; 0 has none, and gives 0.
std::uint16_t gf16Inverse(std::uint16_t a);
// 2 to the power n.
std::uint16_t gf16Exp(std::uint32_t n);
// The n for which 2^n is a (a not 0).
std::uint16_t gf16Log(std::uint16_t a);
// The element of log l (that is, 2^l) raised to the power e.
std::uint16_t gf16PowerOfLog(std::uint32_t l, std::uint32_t e);

// The exponents n of the constants 2^n the input slices are multiplied by, in input slice order:
// the n from 1 up that 3, 5, 17 and 257 do not divide, so that each constant has the full order
// 65,535. There are 32,768 of them; count is at most that.
std::vector<std::uint16_t> gf16InputConstantLogs(std::size_t count);
constexpr std::size_t Gf16MaxInputSlices = 32768;
