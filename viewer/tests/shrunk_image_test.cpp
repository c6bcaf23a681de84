#include <gtest/gtest.h>

#include <vector>

#include "shrunk_image.h"

namespace {

TEST(EvenlyKeptLines, SpreadsTheKeptLinesOverTheWholeSource) {
    const struct {
        const char* name;
        int32_t source, target;
        std::vector<int32_t> lines;
    } cases[] = {
        {"same length keeps every line", 4, 4, {0, 1, 2, 3}},
        {"half keeps the second of each pair", 8, 4, {1, 3, 5, 7}},
        {"one line is the middle one", 5, 1, {2}},
        {"uneven ratio", 10, 3, {1, 5, 8}},
        {"longer target is refused", 3, 4, {}},
        {"no target is refused", 3, 0, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(evenlyKeptLines(test.source, test.target), test.lines);
    }
    // The largest picture a decoder makes: no overflow, last line inside.
    const std::vector<int32_t> lines = evenlyKeptLines(2000000000, 768);
    ASSERT_EQ(lines.size(), 768u);
    EXPECT_LT(lines.back(), 2000000000);
    EXPECT_GT(lines.back(), 1990000000);
}

DecodedImage pictureOf(int width, int height, uint16_t bitsPerPixel, std::vector<uint8_t> pixels) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.rowStride = ((uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
    image.pixels = std::move(pixels);
    image.palette[7] = {1, 2, 3};
    return image;
}

TEST(ShrinkImage, KeepsTheMappedPixelsInThePicturesOwnFormat) {
    const struct {
        const char* name;
        DecodedImage image;
        std::vector<int32_t> columns, rows;
        uint32_t rowStride;
        std::vector<uint8_t> pixels;
    } cases[] = {
        // 5 x 2 indices, rows padded to 8 bytes; the result's rows to 4.
        {"8-bit indices",
         pictureOf(5, 2, 8, {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE}),
         {0, 2, 4},
         {1},
         4,
         {11, 13, 15, 0}},
        // 3 x 2 of three bytes each, rows padded to 12 bytes; two pixels need 8 bytes.
        {"24-bit bytes",
         pictureOf(3, 2, 24,
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0xEE, 0xEE, 0xEE}),
         {0, 2},
         {0, 1},
         8,
         {1, 2, 3, 7, 8, 9, 0, 0, 21, 22, 23, 27, 28, 29, 0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DecodedImage shrunk;
        ASSERT_TRUE(shrinkImage(test.image, test.columns, test.rows, shrunk));
        EXPECT_EQ(shrunk.width, int32_t(test.columns.size()));
        EXPECT_EQ(shrunk.height, int32_t(test.rows.size()));
        EXPECT_EQ(shrunk.bitsPerPixel, test.image.bitsPerPixel);
        EXPECT_EQ(shrunk.rowStride, test.rowStride);
        EXPECT_EQ(shrunk.pixels, test.pixels);
        EXPECT_EQ(shrunk.palette[7].blue, 3);
        EXPECT_TRUE(hasConsistentLayout(shrunk));
    }
}

TEST(ShrinkImage, RefusesMapsOutsideThePictureAndBrokenLayouts) {
    const DecodedImage good = pictureOf(2, 2, 8, {1, 2, 0, 0, 3, 4, 0, 0});
    DecodedImage shortBlock = good;
    shortBlock.pixels.resize(7);
    const struct {
        const char* name;
        const DecodedImage& image;
        std::vector<int32_t> columns, rows;
    } cases[] = {
        {"column past the edge", good, {0, 2}, {0}},
        {"negative row", good, {0}, {-1}},
        {"no columns", good, {}, {0}},
        {"more rows than the picture", good, {0}, {0, 1, 1}},
        {"block shorter than the layout", shortBlock, {0}, {0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DecodedImage shrunk = good;
        EXPECT_FALSE(shrinkImage(test.image, test.columns, test.rows, shrunk));
        EXPECT_TRUE(shrunk.pixels.empty());
        EXPECT_EQ(shrunk.width, 0);
    }
}

}  // namespace
