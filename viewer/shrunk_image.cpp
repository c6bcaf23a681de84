#include "shrunk_image.h"

#include <algorithm>
#include <cstring>

#include "picture_memory.h"

std::vector<int32_t> evenlyKeptLines(int32_t sourceLength, int32_t targetLength) {
    std::vector<int32_t> lines;
    if (targetLength < 1 || targetLength > sourceLength) return lines;
    lines.reserve(size_t(targetLength));
    for (int64_t line = 0; line < targetLength; ++line) {
        lines.push_back(int32_t((2 * line + 1) * sourceLength / (2 * int64_t(targetLength))));
    }
    return lines;
}

bool shrinkImage(const DecodedImage& image, const std::vector<int32_t>& sourceColumns,
                 const std::vector<int32_t>& sourceRows, DecodedImage& shrunk) {
    shrunk = DecodedImage{};
    const auto inside = [](const std::vector<int32_t>& map, int32_t length) {
        return !map.empty() && map.size() <= size_t(length) &&
               std::all_of(map.begin(), map.end(), [&](int32_t index) { return index >= 0 && index < length; });
    };
    if (!hasConsistentLayout(image) || !inside(sourceColumns, image.width) || !inside(sourceRows, image.height)) {
        return false;
    }
    const size_t bytesPerPixel = image.bitsPerPixel / 8;
    shrunk.width = int32_t(sourceColumns.size());
    shrunk.height = int32_t(sourceRows.size());
    shrunk.bitsPerPixel = image.bitsPerPixel;
    shrunk.rowStride = uint32_t((uint64_t(shrunk.width) * bytesPerPixel + 3) / 4 * 4);
    std::copy(std::begin(image.palette), std::end(image.palette), shrunk.palette);
    if (!allocatePictureBytes(shrunk.pixels, uint64_t(shrunk.rowStride) * uint64_t(shrunk.height), maxPictureBytes)) {
        shrunk = DecodedImage{};
        return false;
    }
    for (size_t y = 0; y < sourceRows.size(); ++y) {
        const uint8_t* row = image.pixels.data() + size_t(sourceRows[y]) * image.rowStride;
        uint8_t* out = shrunk.pixels.data() + y * shrunk.rowStride;
        for (size_t x = 0; x < sourceColumns.size(); ++x) {
            std::memcpy(out + x * bytesPerPixel, row + size_t(sourceColumns[x]) * bytesPerPixel, bytesPerPixel);
        }
    }
    return true;
}
