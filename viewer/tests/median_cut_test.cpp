#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "median_cut.h"

namespace {

struct Rgb {
    uint8_t red, green, blue;
};

// One row per picture row, top row first, as the eye reads the picture.
DecodedImage pictureOf(const std::vector<std::vector<Rgb>>& rows) {
    DecodedImage image;
    image.width = int32_t(rows[0].size());
    image.height = int32_t(rows.size());
    image.bitsPerPixel = 24;
    image.rowStride = (uint32_t(image.width) * 3 + 3) / 4 * 4;
    image.pixels.assign(size_t(image.rowStride) * image.height, 0xCD);
    for (size_t y = 0; y < rows.size(); ++y) {
        uint8_t* row = image.pixels.data() + (rows.size() - 1 - y) * image.rowStride;
        for (size_t x = 0; x < rows[y].size(); ++x) {
            row[3 * x] = rows[y][x].blue;
            row[3 * x + 1] = rows[y][x].green;
            row[3 * x + 2] = rows[y][x].red;
        }
    }
    return image;
}

void expectColour(const PaletteColor& colour, int red, int green, int blue, int index) {
    EXPECT_EQ(colour.red, red) << "entry " << index;
    EXPECT_EQ(colour.green, green) << "entry " << index;
    EXPECT_EQ(colour.blue, blue) << "entry " << index;
}

struct MedianCutCase {
    const char* name;
    std::vector<std::vector<Rgb>> rows;
    int requested;
    std::vector<Rgb> expected;  // the colours made; the rest up to `requested` must be black
    bool anyOrder = false;      // only the set of colours is fixed
};

bool sameColour(const PaletteColor& colour, const Rgb& want) {
    return colour.red == want.red && colour.green == want.green && colour.blue == want.blue;
}

TEST(MedianCutPalette, ProducesTheExpectedColours) {
    std::vector<Rgb> sevenCells;
    for (uint8_t cell = 0; cell < 7; ++cell) sevenCells.push_back({uint8_t(cell * 16 + 5), 0, 200});
    // Eight cells with red 0 or 16 and green 0..48; the pixel counts put the split inside the
    // cells of equal red, so only the exact sort order gives these two colours.
    const std::vector<Rgb> tieRow = {{0, 48, 0}, {0, 48, 0}, {0, 48, 0}, {0, 32, 0},  {0, 32, 0},  {0, 32, 0},
                                     {0, 16, 0}, {0, 0, 0},  {16, 0, 0}, {16, 16, 0}, {16, 32, 0}, {16, 48, 0}};
    const std::vector<MedianCutCase> cases = {
        {"black, red, green and blue into four",
         {{{0, 0, 0}, {255, 0, 0}}, {{0, 255, 0}, {0, 0, 255}}},
         4,
         {{0, 0, 240}, {0, 0, 0}, {0, 240, 0}, {240, 0, 0}}},
        {"one colour makes one entry",
         {{{200, 100, 50}, {200, 100, 50}}, {{207, 111, 63}, {200, 100, 50}}},
         256,
         {{192, 96, 48}}},
        {"fewer cells than colours: one box per cell",
         {sevenCells},
         16,
         {{0, 0, 192}, {16, 0, 192}, {32, 0, 192}, {48, 0, 192}, {64, 0, 192}, {80, 0, 192}, {96, 0, 192}},
         true},
        {"distinct keys split at half the pixels",
         {{{0, 0, 0}, {16, 0, 0}, {32, 0, 0}, {48, 0, 0}, {64, 0, 0}, {80, 0, 0}, {96, 0, 0}, {112, 0, 0}}},
         2,
         {{24, 0, 0}, {88, 0, 0}}},
        {"equal keys land by the sort's own order", {tieRow}, 2, {{0, 40, 0}, {10, 18, 0}}},
        {"two colours for a one-bit display",
         {{{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}},
         2,
         {{0, 0, 0}, {184, 184, 184}}},
    };
    for (const MedianCutCase& test : cases) {
        SCOPED_TRACE(test.name);
        const DecodedImage image = pictureOf(test.rows);
        PaletteColor palette[256];
        for (PaletteColor& colour : palette) colour = {1, 2, 3};
        int count = -1;
        ASSERT_EQ(medianCutPalette(image, test.requested, palette, &count), 0);
        ASSERT_EQ(count, int(test.expected.size()));
        for (const Rgb& want : test.expected) {
            if (!test.anyOrder) break;
            EXPECT_TRUE(
                std::any_of(palette, palette + count, [&](const PaletteColor& c) { return sameColour(c, want); }))
                << int(want.red) << "," << int(want.green) << "," << int(want.blue);
        }
        for (int index = 0; index < test.requested; ++index) {
            if (test.anyOrder && index < count) continue;
            const Rgb want = index < count ? test.expected[size_t(index)] : Rgb{0, 0, 0};
            expectColour(palette[index], want.red, want.green, want.blue, index);
        }
    }
}

// What a palette does for the picture: each pixel shown as its nearest entry.
struct PaletteUse {
    double meanSquaredError = 0;
    std::vector<int> pixelsPerEntry;
};

PaletteUse useOf(const std::vector<std::vector<Rgb>>& rows, const PaletteColor* palette, int count) {
    PaletteUse use;
    use.pixelsPerEntry.assign(size_t(count), 0);
    double total = 0;
    int pixels = 0;
    for (const auto& row : rows) {
        for (const Rgb& pixel : row) {
            int nearest = 0;
            int nearestDistance = INT32_MAX;
            for (int index = 0; index < count; ++index) {
                const int dr = int(pixel.red) - palette[index].red;
                const int dg = int(pixel.green) - palette[index].green;
                const int db = int(pixel.blue) - palette[index].blue;
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < nearestDistance) {
                    nearestDistance = distance;
                    nearest = index;
                }
            }
            ++use.pixelsPerEntry[size_t(nearest)];
            total += nearestDistance;
            ++pixels;
        }
    }
    use.meanSquaredError = total / pixels;
    return use;
}

// Thousands of cells, each as full as the next: the cut drives its sort deep into the recursion,
// and a palette cut at the median gives every entry its share of the picture.
TEST(MedianCutPalette, AFullColourPictureIsSharedOutEvenly) {
    std::vector<std::vector<Rgb>> rows;
    for (int y = 0; y < 64; ++y) {
        std::vector<Rgb> row;
        for (int x = 0; x < 64; ++x) row.push_back({uint8_t(x * 4), uint8_t(y * 4), uint8_t((x ^ y) * 4)});
        rows.push_back(row);
    }
    double coarserError = 1e18;
    for (int requested : {2, 16, 256}) {
        SCOPED_TRACE(requested);
        PaletteColor palette[256];
        int count = 0;
        ASSERT_EQ(medianCutPalette(pictureOf(rows), requested, palette, &count), 0);
        ASSERT_EQ(count, requested);
        const PaletteUse use = useOf(rows, palette, count);
        // More colours always show the picture closer.
        EXPECT_LT(use.meanSquaredError, coarserError);
        coarserError = use.meanSquaredError;
        const int share = 64 * 64 / requested;
        for (int index = 0; index < count; ++index) {
            EXPECT_GT(use.pixelsPerEntry[size_t(index)], 0) << "entry " << index << " shows no pixel";
            EXPECT_LE(use.pixelsPerEntry[size_t(index)], 3 * share) << "entry " << index;
            for (int other = 0; other < index; ++other) {
                EXPECT_FALSE(palette[other].red == palette[index].red && palette[other].green == palette[index].green &&
                             palette[other].blue == palette[index].blue)
                    << "entries " << other << " and " << index << " are one colour";
            }
        }
    }
    // Checked by hand: the cells are (r, g, r ^ g) with 16 pixels each, so two colours split red
    // at 8 and average green and blue to the middle.
    PaletteColor two[256];
    int count = 0;
    ASSERT_EQ(medianCutPalette(pictureOf(rows), 2, two, &count), 0);
    expectColour(two[0], 56, 120, 120, 0);
    expectColour(two[1], 184, 120, 120, 1);
}

TEST(MedianCutPalette, RefusesPixelBlocksThatDoNotMatchTheHeader) {
    DecodedImage image = pictureOf({{{1, 2, 3}, {4, 5, 6}}});
    PaletteColor palette[256];
    int count = 0;
    DecodedImage shortBlock = image;
    shortBlock.pixels.resize(shortBlock.pixels.size() - 1);
    DecodedImage narrowStride = image;
    narrowStride.rowStride = 4;
    DecodedImage empty = image;
    empty.height = 0;
    DecodedImage eightBit = image;
    eightBit.bitsPerPixel = 8;
    for (const DecodedImage* bad : {&shortBlock, &narrowStride, &empty, &eightBit}) {
        EXPECT_EQ(medianCutPalette(*bad, 256, palette, &count), -2);
    }
}

}  // namespace
