#pragma once
#include <cstddef>
#include <cstdint>

// How a photo's stored rows must be turned to show it upright, as its camera recorded it:
// 1 as stored, 2 mirrored left to right, 3 turned half way, 4 mirrored top to bottom, 5 mirrored
// along the main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal,
// 8 turned a quarter anticlockwise.
constexpr uint8_t orientationAsStored = 1;

// The orientation recorded in an APP1 segment's data (what follows the segment's length field,
// starting "Exif\0\0"): the first entry 0x0112 of the first image directory, either byte order.
// Anything missing, cut short, pointing outside the segment or out of range reads as stored.
// Reads nothing outside the span and allocates nothing.
uint8_t exifOrientation(const uint8_t* segment, size_t size);

// Whether the orientation swaps width and height (5 to 8).
inline bool orientationSwapsSides(uint8_t orientation) { return orientation >= 5 && orientation <= 8; }
