#pragma once
#include <cstdint>
#include <cstdio>

#include "decoded_image.h"
#include "gif_decoder.h"

// The block structure of a GIF file around the first image's LZW data.

struct GifImageData {
    bool interlaced = false;
    uint32_t minCodeSize = 0;  // 2..8
};

// Reads the header, the colour tables, every block ahead of the first image, its descriptor and
// its minimum code size. Fills the image's size, stride and palette and makes its pixel block,
// every pixel index 0. Returns gifDecoded, or the failure code.
int32_t readGifImageStart(FILE* file, DecodedImage& image, GifImageData& data, uint64_t maxPixelBytes);

// The image data's sub-blocks, each read only when its bytes are needed.
struct SubBlockReader {
    FILE* file = nullptr;
    uint8_t block[256] = {};
    uint32_t length = 0;
};

// Reads the next data sub-block; false when its size byte is 0 or it is cut short.
bool readSubBlock(SubBlockReader& reader);
