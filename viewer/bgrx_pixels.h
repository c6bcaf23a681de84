#pragma once
#include <cstdint>
#include <vector>

#include "decoded_image.h"

// The picture shrunk by keeping whole rows and columns (none blended), as 32-bit words of blue,
// green, red and 0 (0x00RRGGBB), rows bottom-up as in the block; 8-bit pictures go through
// their palette. Column x of the result is column sourceColumns[x] of the picture and row y is
// row sourceRows[y] (rows counted bottom-up). Empty when the layout is inconsistent or a map
// points outside the picture.
std::vector<uint32_t> shrunkBgrxPixels(const DecodedImage& image, const std::vector<int32_t>& sourceColumns,
                                       const std::vector<int32_t>& sourceRows);
