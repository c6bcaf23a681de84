#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "decoded_image.h"
#include "picture_memory.h"

// Results of the GIF decoder: 0 for a decoded picture, otherwise one of these.
constexpr int32_t gifDecoded = 0;
constexpr int32_t gifCannotOpen = -1;           // file not opened, or an image without columns
constexpr int32_t gifNoMemory = -2;             // no pixel block: too large, or no rows
constexpr int32_t gifTruncated = -3;            // table, descriptor or image data cut short
constexpr int32_t gifCodeAboveNext = -7;        // a code above the next free table code
constexpr int32_t gifNextWithoutPrevious = -8;  // the next free code with no previous code
constexpr int32_t gifBadCodeSize = -9;          // LZW minimum code size outside 2..8, or missing
constexpr int32_t gifBadHeader = -10;           // short header or no "GIF" signature
constexpr int32_t gifNoBlock = -11;             // zero byte or end of file where a block begins
constexpr int32_t gifCancelled = -13;           // the cancel flag was seen set

// Reads the first image of a GIF stream, positioned at its start, into image (8 bits per pixel,
// rows bottom-up, rows the data never reaches hold palette index 0). The stream stays open.
// Given a cancel flag, the decode looks at it at every data sub-block and stops once it is set.
int32_t decodeGifStream(FILE* file, DecodedImage& image, uint64_t maxPixelBytes = maxPictureBytes,
                        const std::atomic<bool>* cancel = nullptr);

// Opens path ("rb"), decodes it as above and closes it again.
int32_t decodeGifFile(const char* path, DecodedImage& image);
