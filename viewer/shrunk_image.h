#pragma once
#include <cstdint>
#include <vector>

#include "decoded_image.h"

// For each of `targetLength` lines, the source line whose centre is nearest the target line's
// centre: an even selection of whole lines, first to last. Needs 1 <= targetLength <= sourceLength.
std::vector<int32_t> evenlyKeptLines(int32_t sourceLength, int32_t targetLength);

// The picture shrunk by keeping whole rows and columns, in its own format: an 8-bit picture keeps
// its indices and palette, a 24-bit one its bytes. Column x of the result is column
// sourceColumns[x] and row y is row sourceRows[y] (rows counted bottom-up). False, with `shrunk`
// empty, when the layout is inconsistent, a map points outside the picture or is empty, or the
// memory cannot be had.
bool shrinkImage(const DecodedImage& image, const std::vector<int32_t>& sourceColumns,
                 const std::vector<int32_t>& sourceRows, DecodedImage& shrunk);
