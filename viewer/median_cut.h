#pragma once
#include "decoded_image.h"

// Reduces a 24-bit picture to at most `requestedCount` (1 to 256) colours by a median cut over a
// 4096-cell histogram of 4-bit-per-channel colours. Fills `palette` (entries past the colours made
// are black) and sets *colourCount. Returns 0, or -2 when the working memory cannot be had or the
// picture's layout does not hold together.
int medianCutPalette(const DecodedImage& image, int requestedCount, PaletteColor* palette, int* colourCount);
