#pragma once
// 24-bit BMP files for the viewer's Windows tests and benchmark.
#include <cstdint>
#include <functional>
#include <string>

using PixelRule = std::function<uint32_t(int x, int y)>;  // 0x00RRGGBB, y = 0 is the top row

inline std::string bmpFile(int width, int height, const PixelRule& rule) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t dataSize = stride * uint32_t(height);
    std::string bytes(54 + size_t(dataSize), '\0');
    auto put = [&](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54 + dataSize, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, dataSize, 4);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) put(row + 3 * size_t(x), rule(x, y), 3);
    }
    return bytes;
}

// Colours that change from pixel to pixel, so that every kept or dropped line shows.
inline uint32_t noisyPixel(int x, int y) { return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) & 0xFFFFFF; }
