// Lengths given for a 96-DPI display, in the pixels of a display of another DPI.
#pragma once

#include <cstdint>

inline constexpr int32_t baseDpi = 96;

// `length` (96-DPI pixels) at `dpi`, rounded to the nearest pixel, halves away from zero, as
// MulDiv rounds. 64-bit, so that any 32-bit length scales without overflow; a DPI that is not
// positive counts as 96.
int64_t scaledForDpi(int64_t length, int32_t dpi);

// `length` in the pixels of `fromDpi` at `toDpi`, rounded the same way; unchanged where a DPI is
// not positive.
int64_t rescaledForDpi(int64_t length, int32_t fromDpi, int32_t toDpi);
