#include <gtest/gtest.h>

#include <algorithm>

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
    const std::vector<Rgb> tieRow = {{0, 48, 0}, {0, 48, 0}, {0, 48, 0}, {0, 32, 0}, {0, 32, 0}, {0, 32, 0},
                                     {0, 16, 0}, {0, 0, 0},  {16, 0, 0}, {16, 16, 0}, {16, 32, 0}, {16, 48, 0}};
    const std::vector<MedianCutCase> cases = {
        {"black, red, green and blue into four", {{{0, 0, 0}, {255, 0, 0}}, {{0, 255, 0}, {0, 0, 255}}}, 4,
         {{0, 0, 240}, {0, 0, 0}, {0, 240, 0}, {240, 0, 0}}},
        {"one colour makes one entry", {{{200, 100, 50}, {200, 100, 50}}, {{207, 111, 63}, {200, 100, 50}}}, 256,
         {{192, 96, 48}}},
        {"fewer cells than colours: one box per cell", {sevenCells}, 16,
         {{0, 0, 192}, {16, 0, 192}, {32, 0, 192}, {48, 0, 192}, {64, 0, 192}, {80, 0, 192}, {96, 0, 192}}, true},
        {"distinct keys split at half the pixels", {{{0, 0, 0}, {16, 0, 0}, {32, 0, 0}, {48, 0, 0},
                                                     {64, 0, 0}, {80, 0, 0}, {96, 0, 0}, {112, 0, 0}}}, 2,
         {{24, 0, 0}, {88, 0, 0}}},
        {"equal keys land by the sort's own order", {tieRow}, 2, {{0, 40, 0}, {10, 18, 0}}},
        {"two colours for a one-bit display", {{{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}}, 2,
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
            EXPECT_TRUE(std::any_of(palette, palette + count, [&](const PaletteColor& c) { return sameColour(c, want); }))
                << int(want.red) << "," << int(want.green) << "," << int(want.blue);
        }
        for (int index = 0; index < test.requested; ++index) {
            if (test.anyOrder && index < count) continue;
            const Rgb want = index < count ? test.expected[size_t(index)] : Rgb{0, 0, 0};
            expectColour(palette[index], want.red, want.green, want.blue, index);
        }
    }
}

// A second, plainly written median cut: cells and boxes as vectors, the sort a literal recursion.
// Only used where the colours are too many to list by hand.
struct PlainCell {
    int coordinate[3];
    uint32_t pixels;
};

void plainSort(const std::vector<PlainCell>& cells, int* refs, int k, int channel) {
    auto key = [&](int position) { return cells[size_t(refs[position])].coordinate[channel]; };
    while (k >= 8) {
        const int pivot = key(k / 2);
        int i = -1;
        int j = k;
        for (;;) {
            ++i;
            while (key(i) < pivot) ++i;
            --j;
            while (key(j) > pivot) --j;
            if (i >= j) break;
            std::swap(refs[i], refs[j]);
        }
        if (i < k / 2) {
            plainSort(cells, refs, i, channel);
            refs += i;
            k -= i;
        } else {
            plainSort(cells, refs + i, k - i, channel);
            k = i;
        }
    }
    for (int m = 1; m < k; ++m) {
        const int x = refs[m];
        int position = m - 1;
        while (position >= 0 && key(position) >= cells[size_t(x)].coordinate[channel]) {
            refs[position + 1] = refs[position];
            --position;
        }
        refs[position + 1] = x;
    }
}

std::vector<PaletteColor> plainMedianCut(const std::vector<std::vector<Rgb>>& rows, int n) {
    std::vector<PlainCell> cells(4096);
    for (int index = 0; index < 4096; ++index) cells[size_t(index)] = {{index >> 8, (index >> 4) & 15, index & 15}, 0};
    uint32_t total = 0;
    for (const auto& row : rows) {
        for (const Rgb& pixel : row) {
            ++cells[size_t(((pixel.red >> 4) << 8) | ((pixel.green >> 4) << 4) | (pixel.blue >> 4))].pixels;
            ++total;
        }
    }
    struct PlainBox {
        int origin[3] = {0, 0, 0};
        int extent[3] = {255, 255, 255};
        std::vector<int> cells;
        uint32_t pixels = 0;
    };
    std::vector<PlainBox> boxes(1);
    for (int index = 0; index < 4096; ++index) {
        if (cells[size_t(index)].pixels > 0) boxes[0].cells.push_back(index);
    }
    boxes[0].pixels = total;
    while (int(boxes.size()) < n) {
        int chosen = -1;
        int channel = 0;
        int best = -1;
        for (size_t box = 0; box < boxes.size(); ++box) {
            for (int c = 0; c < 3 && boxes[box].cells.size() > 1; ++c) {
                if (boxes[box].extent[c] > best) {
                    best = boxes[box].extent[c];
                    chosen = int(box);
                    channel = c;
                }
            }
        }
        if (chosen < 0) break;
        PlainBox& box = boxes[size_t(chosen)];
        std::vector<int> sorted = box.cells;
        plainSort(cells, sorted.data(), int(sorted.size()), channel);
        const int k = int(sorted.size());
        uint32_t firstPixels = cells[size_t(sorted[0])].pixels;
        int f = 1;
        while (firstPixels + cells[size_t(sorted[size_t(f)])].pixels <= box.pixels / 2 && f + 1 < k) {
            firstPixels += cells[size_t(sorted[size_t(f)])].pixels;
            ++f;
        }
        PlainBox added = box;
        added.cells.assign(sorted.begin() + f, sorted.end());
        added.pixels = box.pixels - firstPixels;
        added.origin[channel] = 16 * cells[size_t(sorted[size_t(f)])].coordinate[channel];
        added.extent[channel] = box.origin[channel] + box.extent[channel] - added.origin[channel];
        box.cells.assign(sorted.begin(), sorted.begin() + f);
        box.pixels = firstPixels;
        box.extent[channel] = 16 * cells[size_t(sorted[size_t(f - 1)])].coordinate[channel] - box.origin[channel];
        boxes.push_back(added);
    }
    std::vector<PaletteColor> palette(size_t(n), PaletteColor{});
    for (size_t index = 0; index < boxes.size(); ++index) {
        int sum[3] = {0, 0, 0};
        for (int cell : boxes[index].cells) {
            for (int c = 0; c < 3; ++c) sum[c] += cells[size_t(cell)].coordinate[c];
        }
        const int count = int(boxes[index].cells.size());
        palette[index] = {uint8_t(sum[0] * 16 / count), uint8_t(sum[1] * 16 / count), uint8_t(sum[2] * 16 / count)};
    }
    return palette;
}

// Thousands of cells: the only picture that drives the sort deep into its recursion.
TEST(MedianCutPalette, FullColourPictureMatchesAPlainMedianCut) {
    std::vector<std::vector<Rgb>> rows;
    for (int y = 0; y < 64; ++y) {
        std::vector<Rgb> row;
        for (int x = 0; x < 64; ++x) row.push_back({uint8_t(x * 4), uint8_t(y * 4), uint8_t((x ^ y) * 4)});
        rows.push_back(row);
    }
    for (int requested : {256, 16, 2}) {
        SCOPED_TRACE(requested);
        PaletteColor palette[256];
        int count = 0;
        ASSERT_EQ(medianCutPalette(pictureOf(rows), requested, palette, &count), 0);
        EXPECT_EQ(count, requested);
        const std::vector<PaletteColor> expected = plainMedianCut(rows, requested);
        for (int index = 0; index < requested; ++index) {
            const PaletteColor& want = expected[size_t(index)];
            expectColour(palette[index], want.red, want.green, want.blue, index);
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
