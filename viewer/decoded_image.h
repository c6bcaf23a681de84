#pragma once
#include <cstdint>
#include <vector>

// One decoded picture, handed from the GIF and JPEG decoders to createDeviceBitmap.
struct PaletteColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;     // 8 (palette indices) or 24 (blue, green, red)
    uint32_t rowStride = 0;        // bytes per row, a multiple of 4
    PaletteColor palette[256] = {};
    std::vector<uint8_t> pixels;   // rowStride * height bytes, bottom row first
};
