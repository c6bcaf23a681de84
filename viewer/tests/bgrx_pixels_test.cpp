#include <gtest/gtest.h>

#include <vector>

#include "bgrx_pixels.h"

namespace {

DecodedImage pictureOf(int width, int height, uint16_t bitsPerPixel, std::vector<uint8_t> pixels) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.rowStride = ((uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
    image.pixels = std::move(pixels);
    image.palette[0] = {0x10, 0x20, 0x30};
    image.palette[1] = {0x40, 0x50, 0x60};
    return image;
}

// Three rows of 3 pixels, rows padded with 0xEE: pixel (x, y) holds bytes 10y+x+1, +2, +3.
DecodedImage picture24() {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int byte = 1; byte <= 3; ++byte) bytes.push_back(uint8_t(0x10 * y + 3 * x + byte));
        }
        for (int pad = 0; pad < 3; ++pad) bytes.push_back(0xEE);
    }
    return pictureOf(3, 3, 24, bytes);
}

TEST(ShrunkBgrxPixels, KeepsTheMappedRowsAndColumns) {
    const struct {
        const char* name;
        DecodedImage image;
        std::vector<int32_t> columns, rows;
        std::vector<uint32_t> words;
    } cases[] = {
        {"24-bit whole", picture24(), {0, 1, 2}, {0}, {0x030201, 0x060504, 0x090807}},
        {"24-bit, every other", picture24(), {0, 2}, {0, 2}, {0x030201, 0x090807, 0x232221, 0x292827}},
        {"24-bit, repeated and reordered", picture24(), {2, 2}, {1}, {0x191817, 0x191817}},
        {"8-bit through the palette",
         pictureOf(3, 2, 8, {0, 1, 2, 0xEE, 1, 1, 0, 0xEE}),
         {0, 1, 2},
         {1, 0},
         {0x405060, 0x405060, 0x102030, 0x102030, 0x405060, 0x000000}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(shrunkBgrxPixels(test.image, test.columns, test.rows), test.words);
    }
}

TEST(ShrunkBgrxPixels, MapsOutsideThePictureAndBadLayoutsGiveNothing) {
    const DecodedImage good = picture24();
    EXPECT_TRUE(shrunkBgrxPixels(good, {3}, {0}).empty());
    EXPECT_TRUE(shrunkBgrxPixels(good, {0}, {-1}).empty());
    EXPECT_TRUE(shrunkBgrxPixels(good, {0}, {3}).empty());
    const DecodedImage shortBlock = pictureOf(4, 4, 24, std::vector<uint8_t>(47));
    const DecodedImage oddDepth = pictureOf(2, 2, 16, std::vector<uint8_t>(8));
    EXPECT_TRUE(shrunkBgrxPixels(shortBlock, {0}, {0}).empty());
    EXPECT_TRUE(shrunkBgrxPixels(oddDepth, {0}, {0}).empty());
}

}  // namespace
