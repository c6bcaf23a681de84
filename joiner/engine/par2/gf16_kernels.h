#pragma once
// The hot loop of a repair: target ^= factor * source over a run of little-endian 16-bit words in
// GF(2^16). A portable table loop, and SSSE3 and AVX2 forms chosen at run time where the processor
// has them; every form gives the same bytes.
#include <cstddef>
#include <cstdint>

enum class Gf16Kernel { Portable, Ssse3, Avx2 };

// length is a whole number of words (even); target and source may have any alignment, and do not overlap.
using Gf16MultiplyAddFunction = void (*)(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                                         std::uint16_t factor);

bool gf16KernelAvailable(Gf16Kernel kernel);
// The kernel's function; the portable one where the processor lacks the kernel's instructions.
Gf16MultiplyAddFunction gf16KernelFunction(Gf16Kernel kernel);
// The fastest kernel this processor runs.
Gf16Kernel gf16BestKernel();
// target ^= factor * source with the fastest kernel.
void gf16MultiplyAdd(std::uint8_t* target, const std::uint8_t* source, std::size_t length, std::uint16_t factor);
