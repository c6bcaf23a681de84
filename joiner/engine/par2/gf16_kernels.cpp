#include "gf16_kernel_tables.h"

#include "gf16.h"

#include <cstring>

void gf16BuildNibbleTables(std::uint16_t factor, Gf16NibbleTables& tables) {
    // Multiplying is linear: the factor's products with x^0 .. x^15, each the one before times x,
    // and every entry a sum of those, cost far less than 64 table products. The solve calls the
    // kernels on rows of a few KiB, where building these tables was a good part of the time.
    std::uint16_t power[16];
    std::uint32_t product = factor;
    for (int bit = 0; bit < 16; ++bit) {
        power[bit] = static_cast<std::uint16_t>(product);
        product <<= 1;
        if (product & 0x10000) product ^= Gf16Polynomial;
    }
    for (int k = 0; k < 4; ++k) {
        std::uint16_t byNibble[16];
        byNibble[0] = 0;
        for (int bit = 0; bit < 4; ++bit) {
            for (int v = 0; v < 1 << bit; ++v) byNibble[v | 1 << bit] = byNibble[v] ^ power[4 * k + bit];
        }
        for (int v = 0; v < 16; ++v) {
            tables.low[k][v] = static_cast<std::uint8_t>(byNibble[v]);
            tables.high[k][v] = static_cast<std::uint8_t>(byNibble[v] >> 8);
        }
    }
}

void gf16MultiplyAddTail(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                         const Gf16NibbleTables& tables) {
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const std::uint8_t a = source[i], b = source[i + 1];
        target[i] ^= tables.low[0][a & 15] ^ tables.low[1][a >> 4] ^ tables.low[2][b & 15] ^ tables.low[3][b >> 4];
        target[i + 1] ^=
            tables.high[0][a & 15] ^ tables.high[1][a >> 4] ^ tables.high[2][b & 15] ^ tables.high[3][b >> 4];
    }
}

void gf16MultiplyAddPortable(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                             std::uint16_t factor) {
    if (factor == 0) return;
    std::uint16_t byLow[256], byHigh[256];
    for (std::uint16_t v = 0; v < 256; ++v) {
        byLow[v] = gf16Multiply(factor, v);
        byHigh[v] = gf16Multiply(factor, static_cast<std::uint16_t>(v << 8));
    }
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const std::uint16_t product = byLow[source[i]] ^ byHigh[source[i + 1]];
        target[i] ^= static_cast<std::uint8_t>(product);
        target[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

namespace {

struct KernelSupport {
    bool ssse3 = false;
    bool avx2 = false;
};

KernelSupport detectKernels() {
    KernelSupport support;
#ifdef GF16_HAVE_VECTOR_KERNELS
    __builtin_cpu_init();
    support.ssse3 = __builtin_cpu_supports("ssse3");
    // The processor's flag counts only where the system saves the 256-bit registers, which the
    // compiler's test checks too.
    support.avx2 = support.ssse3 && __builtin_cpu_supports("avx2");
#endif
    return support;
}

const KernelSupport& kernelSupport() {
    static const KernelSupport support = detectKernels();
    return support;
}

}  // namespace

bool gf16KernelAvailable(Gf16Kernel kernel) {
    switch (kernel) {
    case Gf16Kernel::Portable: return true;
    case Gf16Kernel::Ssse3: return kernelSupport().ssse3;
    case Gf16Kernel::Avx2: return kernelSupport().avx2;
    }
    return false;
}

Gf16MultiplyAddFunction gf16KernelFunction(Gf16Kernel kernel) {
#ifdef GF16_HAVE_VECTOR_KERNELS
    if (kernel == Gf16Kernel::Avx2 && gf16KernelAvailable(kernel)) return gf16MultiplyAddAvx2;
    if (kernel == Gf16Kernel::Ssse3 && gf16KernelAvailable(kernel)) return gf16MultiplyAddSsse3;
#else
    (void)kernel;
#endif
    return gf16MultiplyAddPortable;
}

Gf16Kernel gf16BestKernel() {
    if (gf16KernelAvailable(Gf16Kernel::Avx2)) return Gf16Kernel::Avx2;
    if (gf16KernelAvailable(Gf16Kernel::Ssse3)) return Gf16Kernel::Ssse3;
    return Gf16Kernel::Portable;
}

void gf16MultiplyAdd(std::uint8_t* target, const std::uint8_t* source, std::size_t length, std::uint16_t factor) {
    static const Gf16MultiplyAddFunction best = gf16KernelFunction(gf16BestKernel());
    best(target, source, length, factor);
}
