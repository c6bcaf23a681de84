#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "decoded_image.h"

// Builds GIF files for the tests and the benchmark, including streams no ordinary encoder makes.

struct GifCode {
    uint32_t value = 0;
    uint32_t size = 0;  // bits
};

struct LzwOptions {
    bool clearFirst = true;     // start the stream with a clear code
    bool clearWhenFull = true;  // false: a full table is kept and the stream goes on
};

struct GifImage {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool interlaced = false;
    std::vector<PaletteColor> localTable;  // empty: no local table
    uint32_t minCodeSize = 8;
    std::vector<uint8_t> indices;  // width * height, top row first
    LzwOptions lzw;
    size_t subBlockSize = 255;
};

struct GifFile {
    std::string version = "89a";
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    std::vector<PaletteColor> globalTable;  // empty: no global table
    std::vector<uint8_t> beforeImage;       // extensions or other blocks ahead of the first image
    std::vector<GifImage> images;
};

// The LZW codes of pixels (in stream order), each with the width a decoder reads it at.
std::vector<GifCode> encodeLzw(const std::vector<uint8_t>& pixels, uint32_t minCodeSize, LzwOptions options);
std::vector<uint8_t> packCodes(const std::vector<GifCode>& codes);
void appendSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, size_t blockSize);
// Rows of a picture in the order an interlaced stream carries them.
std::vector<uint8_t> interlacedOrder(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height);

void appendColourTable(std::vector<uint8_t>& out, const std::vector<PaletteColor>& table);
std::vector<uint8_t> gifHeader(const GifFile& file);
// Image descriptor, local table and minimum code size byte (no data).
void appendImageStart(std::vector<uint8_t>& out, const GifImage& image);
// Descriptor, local table, LZW data sub-blocks and terminator.
void appendImage(std::vector<uint8_t>& out, const GifImage& image);
// The whole file with its trailer.
std::vector<uint8_t> makeGif(const GifFile& file);

// Tables and pictures for the cases.
std::vector<PaletteColor> makeColourTable(size_t entries, uint32_t seed);
std::vector<uint8_t> makeIndices(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed);
// A file of one picture filling its screen, with a global table of `colours` entries (2 to 256).
GifFile singlePictureGif(uint16_t width, uint16_t height, uint32_t colours, uint32_t seed, bool interlaced = false);

std::string writeTestFile(const std::string& name, const std::vector<uint8_t>& bytes);
