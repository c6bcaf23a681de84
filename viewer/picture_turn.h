#pragma once
#include <cstdint>

// Where the pixels of a stored picture land when it is turned upright (exif_orientation.h) into
// a shown picture of 24 bits per pixel with rows bottom-up: stored pixel (x, y), counted from the
// stored top-left corner, goes to byte origin + x * columnStep + y * rowStep of the shown block.
struct TurnPlacement {
    int64_t origin = 0;
    int64_t columnStep = 0;
    int64_t rowStep = 0;
};

// The shown size of a stored width x height picture.
void turnedSize(uint32_t width, uint32_t height, uint8_t orientation, uint32_t* shownWidth, uint32_t* shownHeight);

// The placement for a stored width x height picture whose shown rows are shownRowStride bytes
// apart. Orientations outside 1 to 8 place as stored.
TurnPlacement turnPlacement(uint32_t width, uint32_t height, uint8_t orientation, uint32_t shownRowStride);

// Puts `count` stored rows, from stored row `firstRow` on, into the shown block; rows[i] holds
// stored row firstRow + i as `width` blue-green-red pixels. The caller has made the block
// rowStride x shown height bytes for the same sizes.
void placeStoredRows(const TurnPlacement& placement, uint8_t* block, const uint8_t* const* rows, uint32_t firstRow,
                     uint32_t count, uint32_t width);
