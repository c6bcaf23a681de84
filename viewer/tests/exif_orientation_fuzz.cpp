// libFuzzer target for the EXIF orientation reader: any bytes as an APP1 segment's data. Besides
// crashes and reads outside the span, it checks that the answer is an orientation, that only a
// segment with the EXIF signature and a whole TIFF header can give anything but "as stored", and
// that turning a small picture by the answer, band by band, puts every pixel in one place.
#include <cstdint>
#include <cstring>
#include <vector>

#include "exif_orientation.h"
#include "fuzz_checks.h"
#include "picture_turn.h"

namespace {

void checkTurn(uint8_t orientation, const uint8_t* data, size_t size) {
    // Sizes and band height from the input's first bytes, so odd shapes and splits get tried.
    const uint32_t width = 1 + (size > 0 ? data[0] % 13 : 0);
    const uint32_t height = 1 + (size > 1 ? data[1] % 11 : 0);
    const uint32_t band = 1 + (size > 2 ? data[2] % 5 : 0);
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    turnedSize(width, height, orientation, &shownWidth, &shownHeight);
    require(uint64_t(shownWidth) * shownHeight == uint64_t(width) * height, "the turned picture has another area");
    const uint32_t stride = (shownWidth * 3 + 3) / 4 * 4;
    // Each stored pixel carries its index; the block starts filled with a value no pixel has.
    std::vector<uint8_t> block(size_t(stride) * shownHeight, 0xFF);
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * 3));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t index = y * width + x;
            rows[y][3 * x] = uint8_t(index);
            rows[y][3 * x + 1] = uint8_t(index >> 8);
            rows[y][3 * x + 2] = 0;
        }
    }
    const TurnPlacement placement = turnPlacement(width, height, orientation, stride);
    for (uint32_t first = 0; first < height; first += band) {
        const uint32_t count = height - first < band ? height - first : band;
        std::vector<const uint8_t*> pointers;
        for (uint32_t i = 0; i < count; ++i) pointers.push_back(rows[first + i].data());
        placeStoredRows(placement, block.data(), pointers.data(), first, count, width);
    }
    std::vector<bool> seen(size_t(width) * height, false);
    for (uint32_t y = 0; y < shownHeight; ++y) {
        for (uint32_t x = 0; x < shownWidth; ++x) {
            const uint8_t* pixel = block.data() + size_t(y) * stride + size_t(x) * 3;
            require(pixel[2] == 0, "a shown pixel was never written");
            const uint32_t index = pixel[0] | uint32_t(pixel[1]) << 8;
            require(index < seen.size() && !seen[index], "a stored pixel shown twice or out of place");
            seen[index] = true;
        }
    }
    if (orientation == orientationAsStored) {
        // As stored: the bottom shown row is the last stored row.
        require(std::memcmp(block.data(), rows[height - 1].data(), size_t(width) * 3) == 0, "as stored, yet moved");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read past the span is caught.
    std::vector<uint8_t> segment(data, data + size);
    const uint8_t orientation = exifOrientation(segment.data(), segment.size());
    require(orientation >= 1 && orientation <= 8, "not an orientation");
    if (orientation != orientationAsStored) {
        require(size >= 14 && std::memcmp(data, "Exif\0\0", 6) == 0, "an orientation without an EXIF header");
        require(std::memcmp(data + 6, "II", 2) == 0 || std::memcmp(data + 6, "MM", 2) == 0, "an unknown byte order");
    }
    checkTurn(orientation, data, size);
    return 0;
}
