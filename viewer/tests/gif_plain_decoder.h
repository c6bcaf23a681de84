#pragma once
#include <cstdint>
#include <cstdio>

#include "decoded_image.h"

// The fuzz target's second opinion on a GIF stream: same results, simplest possible decoding.
int32_t decodeGifPlainly(FILE* file, DecodedImage& image, uint64_t maxPixelBytes);
