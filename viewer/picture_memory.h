#pragma once
#include <cstdint>
#include <vector>

// Largest pixel block a decoder asks for. A 32-bit process cannot hold more in one piece, and a
// hostile header must not be able to make a 64-bit test process try either.
constexpr uint64_t maxPictureBytes = uint64_t{1} << 30;

// Makes pixels exactly `bytes` long, all zero. False when the size is above `limit` or the memory
// cannot be had; the vector is then empty.
bool allocatePictureBytes(std::vector<uint8_t>& pixels, uint64_t bytes, uint64_t limit);
