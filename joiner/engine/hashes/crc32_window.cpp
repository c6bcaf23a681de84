#include "crc32_window.h"

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;
constexpr std::uint32_t One = 0x80000000u;  // x^0 in the reflected order

}  // namespace

std::uint32_t crc32MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    // Bit 31 - i of a stands for x^i; b runs through b * x^i as i grows.
    for (std::uint32_t bit = One; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ Polynomial : b >> 1;
    }
    return product;
}

std::uint32_t crc32ZerosFactor(std::uint64_t bytes) {
    std::uint32_t result = One;
    std::uint32_t square = One >> 8;  // x^8: one zero byte
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = crc32MultiplyModP(result, square);
        square = crc32MultiplyModP(square, square);
    }
    return result;
}

void crc32WindowFor(Crc32Window& window, std::uint64_t length) {
    window.length = length;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        Crc32State state = 0;
        const std::uint8_t b = static_cast<std::uint8_t>(byte);
        crc32UpdateBytewise(state, &b, 1);
        window.adding[byte] = state;
    }
    // After one step the register holds length + 1 bytes: the leaving byte's share (its register
    // moved on by length zero bytes) goes, and so does the start value's extra shift by one byte.
    const std::uint32_t shift = crc32ZerosFactor(length);
    const std::uint32_t start = crc32Begin();
    const std::uint32_t startShare =
        crc32MultiplyModP(start, crc32ZerosFactor(length + 1)) ^ crc32MultiplyModP(start, shift);
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        window.leaving[byte] = crc32MultiplyModP(window.adding[byte], shift) ^ startShare;
    }
}
