#include "bgrx_pixels.h"

#include <algorithm>

namespace {

bool mapInside(const std::vector<int32_t>& map, int32_t length) {
    return std::all_of(map.begin(), map.end(), [&](int32_t index) { return index >= 0 && index < length; });
}

}  // namespace

std::vector<uint32_t> shrunkBgrxPixels(const DecodedImage& image, const std::vector<int32_t>& sourceColumns,
                                       const std::vector<int32_t>& sourceRows) {
    if (!hasConsistentLayout(image) || !mapInside(sourceColumns, image.width) || !mapInside(sourceRows, image.height)) {
        return {};
    }
    uint32_t colours[256];
    for (int index = 0; index < 256; ++index) {
        const PaletteColor& colour = image.palette[index];
        colours[index] = uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
    }
    const size_t width = sourceColumns.size();
    std::vector<uint32_t> words(width * sourceRows.size());
    for (size_t y = 0; y < sourceRows.size(); ++y) {
        const uint8_t* row = image.pixels.data() + size_t(sourceRows[y]) * image.rowStride;
        uint32_t* out = words.data() + y * width;
        if (image.bitsPerPixel == 8) {
            for (size_t x = 0; x < width; ++x) out[x] = colours[row[sourceColumns[x]]];
        } else {
            for (size_t x = 0; x < width; ++x) {
                const uint8_t* pixel = row + size_t(sourceColumns[x]) * 3;
                out[x] = uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
            }
        }
    }
    return words;
}
