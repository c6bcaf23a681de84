// GF(2^16) against a shift-and-add multiply that uses no tables, and every multiply-accumulate
// kernel against word-by-word products at all lengths and alignments.
#include "gf16.h"
#include "gf16_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Carry-less product reduced by x^16 + x^12 + x^3 + x + 1, a bit at a time.
std::uint16_t slowMultiply(std::uint16_t a, std::uint16_t b) {
    std::uint32_t product = 0, shifted = a;
    for (int bit = 0; bit < 16; ++bit) {
        if (b >> bit & 1) product ^= shifted;
        shifted <<= 1;
        if (shifted & 0x10000) shifted ^= 0x1100B;
    }
    return static_cast<std::uint16_t>(product);
}

TEST(Gf16, ProductsMatchShiftAndAdd) {
    const std::uint16_t edges[] = {0, 1, 2, 3, 0x8000, 0x100B, 0x7FFF, 0xFFFF, 0x1234};
    for (std::uint16_t a : edges) {
        for (std::uint16_t b : edges) EXPECT_EQ(gf16Multiply(a, b), slowMultiply(a, b)) << a << " * " << b;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const auto a = static_cast<std::uint16_t>(random()), b = static_cast<std::uint16_t>(random());
        ASSERT_EQ(gf16Multiply(a, b), slowMultiply(a, b)) << a << " * " << b;
    }
}

TEST(Gf16, EveryNonZeroElementHasItsInverse) {
    EXPECT_EQ(gf16Inverse(0), 0);
    for (std::uint32_t a = 1; a < 65536; ++a) {
        ASSERT_EQ(slowMultiply(static_cast<std::uint16_t>(a), gf16Inverse(static_cast<std::uint16_t>(a))), 1) << a;
    }
}

TEST(Gf16, PowersOfTwo) {
    struct Case {
        std::uint32_t exponent;
        std::uint16_t element;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {15, 0x8000}, {16, 0x100B}, {17, 0x2016}, {65535, 1}, {65536, 2}};
    for (const Case& c : cases) EXPECT_EQ(gf16Exp(c.exponent), c.element) << "2^" << c.exponent;
    // 2 generates the field: 2^n comes back to 1 only at n = 65535.
    std::uint16_t element = 1;
    for (std::uint32_t n = 1; n < 65535; ++n) {
        element = slowMultiply(element, 2);
        ASSERT_NE(element, 1) << n;
        ASSERT_EQ(gf16Log(element), n);
    }
    EXPECT_EQ(gf16PowerOfLog(7, 3), gf16Exp(21));
    EXPECT_EQ(gf16PowerOfLog(40000, 40000), gf16Exp(static_cast<std::uint32_t>(40000ull * 40000 % 65535)));
}

TEST(Gf16, InputConstantsHaveFullOrder) {
    const std::vector<std::uint16_t> first = gf16InputConstantLogs(12);
    EXPECT_EQ(first, (std::vector<std::uint16_t>{1, 2, 4, 7, 8, 11, 13, 14, 16, 19, 22, 23}));
    const std::vector<std::uint16_t> all = gf16InputConstantLogs(Gf16MaxInputSlices);
    ASSERT_EQ(all.size(), Gf16MaxInputSlices);
    EXPECT_EQ(all.back(), 65534);
    EXPECT_EQ(gf16InputConstantLogs(Gf16MaxInputSlices + 5).size(), Gf16MaxInputSlices);
    for (std::uint16_t n : all) {
        // An element of full order is 1 at none of 65535's proper divisors 65535/p.
        for (std::uint32_t p : {3u, 5u, 17u, 257u}) ASSERT_NE(gf16PowerOfLog(n, 65535 / p), 1) << n << " " << p;
    }
}

struct KernelCase {
    const char* name;
    Gf16Kernel kernel;
};
const KernelCase kernels[] = {
    {"portable", Gf16Kernel::Portable}, {"SSSE3", Gf16Kernel::Ssse3}, {"AVX2", Gf16Kernel::Avx2}};

std::vector<std::uint8_t> noise(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every length up to a few rounds of the widest kernel, some long ones, every alignment of both
// buffers, factors at the edges and at random; the bytes around the target stay as they were.
TEST(Gf16Kernels, SameBytesAsWordByWordProducts) {
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 260; length += 2) lengths.push_back(length);
    for (std::size_t length : {4094u, 4096u, 65534u, 65536u + 30u}) lengths.push_back(length);
    const std::uint16_t factors[] = {0, 1, 2, 0x8000, 0xFFFF, 0x5A3C, 0x0100};
    constexpr std::size_t Guard = 40;
    int checked = 0;
    for (const KernelCase& k : kernels) {
        if (!gf16KernelAvailable(k.kernel)) {
            std::printf("[ note ] the %s kernel is not available on this processor\n", k.name);
            continue;
        }
        const Gf16MultiplyAddFunction function = gf16KernelFunction(k.kernel);
        std::uint32_t seed = 1;
        for (std::size_t length : lengths) {
            for (std::size_t targetShift = 0; targetShift < 4; ++targetShift) {
                const std::size_t sourceShift = (targetShift * 3 + length / 2) % 5;
                const std::vector<std::uint8_t> source = noise(length + sourceShift, seed++);
                const std::vector<std::uint8_t> before = noise(length + targetShift + 2 * Guard, seed++);
                const std::uint16_t factor =
                    length > 1000 || targetShift < 2 ? factors[seed % 7] : static_cast<std::uint16_t>(seed * 40503u);
                std::vector<std::uint8_t> expected = before;
                std::uint8_t* target = expected.data() + Guard + targetShift;
                for (std::size_t i = 0; i < length; i += 2) {
                    const std::uint16_t word =
                        static_cast<std::uint16_t>(source[sourceShift + i] | source[sourceShift + i + 1] << 8);
                    const std::uint16_t product = slowMultiply(word, factor);
                    target[i] ^= static_cast<std::uint8_t>(product);
                    target[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
                }
                std::vector<std::uint8_t> actual = before;
                function(actual.data() + Guard + targetShift, source.data() + sourceShift, length, factor);
                ASSERT_EQ(actual, expected) << k.name << ", length " << length << ", target +" << targetShift
                                            << ", source +" << sourceShift << ", factor " << factor;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
    // The chosen kernel is one the processor has.
    EXPECT_TRUE(gf16KernelAvailable(gf16BestKernel()));
}

}  // namespace
