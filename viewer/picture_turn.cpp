#include "picture_turn.h"

#include <cstring>

#include "exif_orientation.h"

void turnedSize(uint32_t width, uint32_t height, uint8_t orientation, uint32_t* shownWidth, uint32_t* shownHeight) {
    const bool swapped = orientationSwapsSides(orientation);
    *shownWidth = swapped ? height : width;
    *shownHeight = swapped ? width : height;
}

TurnPlacement turnPlacement(uint32_t width, uint32_t height, uint8_t orientation, uint32_t shownRowStride) {
    const int64_t stride = shownRowStride;
    const int64_t lastColumn = int64_t(width) - 1;  // stored
    const int64_t lastRow = int64_t(height) - 1;
    // Shown pixel (x, y), y from the top, lies at (shownHeight - 1 - y) * stride + 3 * x.
    switch (orientation) {
        case 2: return {lastRow * stride + 3 * lastColumn, -3, -stride};
        case 3: return {3 * lastColumn, -3, stride};
        case 4: return {0, 3, stride};
        case 5: return {lastColumn * stride, -stride, 3};
        case 6: return {lastColumn * stride + 3 * lastRow, -stride, -3};
        case 7: return {3 * lastRow, stride, -3};
        case 8: return {0, stride, 3};
        default: return {lastRow * stride, 3, -stride};
    }
}

namespace {

void copyPixel(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace

void placeStoredRows(const TurnPlacement& placement, uint8_t* block, const uint8_t* const* rows, uint32_t firstRow,
                     uint32_t count, uint32_t width) {
    if (count == 0) return;
    const int64_t firstOffset = placement.origin + int64_t(firstRow) * placement.rowStep;
    if (placement.columnStep == 3 || placement.columnStep == -3) {
        // Each stored row is one shown row, forward or backward.
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* to = block + (firstOffset + int64_t(i) * placement.rowStep);
            const uint8_t* from = rows[i];
            if (placement.columnStep == 3) {
                std::memcpy(to, from, size_t(width) * 3);
                continue;
            }
            // Backward: written from the row's lowest address up, four bytes at a time where the
            // next pixel's write follows and the read stays inside the stored row.
            uint8_t* lowest = to - int64_t(width - 1) * 3;
            for (uint32_t j = 0; j < width; ++j) {
                const uint8_t* pixel = from + size_t(width - 1 - j) * 3;
                if (j > 0 && j + 1 < width) {
                    std::memcpy(lowest + size_t(j) * 3, pixel, 4);
                } else {
                    copyPixel(lowest + size_t(j) * 3, pixel);
                }
            }
        }
        return;
    }
    // Each stored column is one shown row: the band's rows give `count` neighbouring pixels of
    // it, written in rising address order, four bytes at a time where the next pixel's write
    // follows (the last one of a run is written in three).
    const bool rising = placement.rowStep > 0;
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t* start = block + (firstOffset + int64_t(x) * placement.columnStep);
        uint8_t* to = rising ? start : start - int64_t(count - 1) * 3;
        const size_t column = size_t(x) * 3;
        for (uint32_t k = 0; k < count; ++k, to += 3) {
            const uint8_t* from = rows[rising ? k : count - 1 - k] + column;
            if (k + 1 < count && x + 1 < width) {
                std::memcpy(to, from, 4);  // the fourth byte is the next pixel's, written next
            } else {
                copyPixel(to, from);
            }
        }
    }
}
