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
    uint16_t bitsPerPixel = 0;  // 8 (palette indices) or 24 (blue, green, red)
    uint32_t rowStride = 0;     // bytes per row, a multiple of 4
    PaletteColor palette[256] = {};
    std::vector<uint8_t> pixels;  // rowStride * height bytes, bottom row first
};

// True when the fields describe a picture the pixel block really holds, so that readers of the
// rows stay inside it.
inline bool hasConsistentLayout(const DecodedImage& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    if (image.bitsPerPixel != 8 && image.bitsPerPixel != 24) return false;
    const uint64_t rowBytes = uint64_t(image.width) * (image.bitsPerPixel / 8);
    if (image.rowStride < rowBytes || image.rowStride % 4 != 0) return false;
    return uint64_t(image.rowStride) * uint64_t(image.height) <= image.pixels.size();
}
