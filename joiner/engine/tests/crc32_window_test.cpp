// The rolling CRC-32: every window it slides to has the register a fresh CRC-32 of the same bytes has.
#include "crc32_window.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(Crc32Window, EverySlideEqualsTheCrcOfTheWindow) {
    // Lengths around a byte, a word, the table's 256 and the folding path's blocks, and odd ones.
    const std::uint64_t lengths[] = {1, 2, 3, 4, 5, 8, 63, 200, 255, 256, 257, 4096, 65539};
    for (std::uint64_t length : lengths) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> bytes = randomBytes(static_cast<std::size_t>(length) + 600, 7);
        Crc32Window window;
        crc32WindowFor(window, length);
        Crc32State rolling = crc32Begin();
        crc32Update(rolling, bytes.data(), static_cast<std::uint32_t>(length));
        for (std::size_t end = static_cast<std::size_t>(length); end < bytes.size(); ++end) {
            rolling = crc32Slide(window, rolling, bytes[end - length], bytes[end]);
            Crc32State fresh = crc32Begin();
            crc32Update(fresh, bytes.data() + end + 1 - length, static_cast<std::uint32_t>(length));
            ASSERT_EQ(rolling, fresh) << "window ending at " << end;
        }
    }
}

TEST(Crc32Window, ZerosFactorIsTheShiftByThatManyZeroBytes) {
    // A register with start value 0 moved on by n zero bytes is the register times x^(8n) mod P.
    const std::uint64_t counts[] = {0, 1, 2, 7, 64, 1000, 65536};
    const std::uint32_t registers[] = {1, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu};
    for (std::uint64_t count : counts) {
        for (std::uint32_t start : registers) {
            Crc32State moved = start;
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(count), 0);
            crc32UpdateBytewise(moved, zeros.data(), static_cast<std::uint32_t>(count));
            EXPECT_EQ(crc32MultiplyModP(start, crc32ZerosFactor(count)), moved) << count << " zeros after " << start;
        }
    }
}

}  // namespace
