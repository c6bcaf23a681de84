#include "median_cut.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int CellCount = 4096;
constexpr int BoxCount = 256;
constexpr int16_t NoCell = -1;

struct ColourCell {
    uint8_t coordinate[3];  // red, green, blue on the 0..15 scale
    uint32_t pixelCount;
    int16_t next;
};

struct ColourBox {
    uint8_t origin[3];  // red, green, blue on the 0..255 scale
    uint8_t extent[3];
    uint32_t cellCount;
    uint32_t pixelCount;
    int16_t first;
};

struct MedianCutWork {
    ColourCell cells[CellCount];
    ColourBox boxes[BoxCount];
    int16_t sorted[CellCount];
};

// Quicksort with the pivot value at k / 2, then insertion sort below 8 elements; the exact steps
// decide where equal keys land and so where the boxes split.
void sortCells(const ColourCell* cells, int16_t* refs, int k, int channel) {
    auto key = [&](int position) { return cells[refs[position]].coordinate[channel]; };
    while (k >= 8) {
        const uint8_t pivot = key(k / 2);
        int i = -1;
        int j = k;
        for (;;) {
            do {
                ++i;
            } while (key(i) < pivot);
            do {
                --j;
            } while (key(j) > pivot);
            if (i >= j) break;
            std::swap(refs[i], refs[j]);
        }
        if (i < k / 2) {
            sortCells(cells, refs, i, channel);
            refs += i;
            k -= i;
        } else {
            sortCells(cells, refs + i, k - i, channel);
            k = i;
        }
    }
    for (int m = 1; m < k; ++m) {
        const int16_t x = refs[m];
        const uint8_t xKey = cells[x].coordinate[channel];
        int position = m - 1;
        while (position >= 0 && key(position) >= xKey) {
            refs[position + 1] = refs[position];
            --position;
        }
        refs[position + 1] = x;
    }
}

void countPixels(const DecodedImage& image, ColourCell* cells) {
    for (int index = 0; index < CellCount; ++index) {
        cells[index] = ColourCell{{uint8_t(index >> 8), uint8_t((index >> 4) & 15), uint8_t(index & 15)}, 0, NoCell};
    }
    for (int32_t y = image.height - 1; y >= 0; --y) {  // top row of the picture first
        const uint8_t* pixel = image.pixels.data() + size_t(y) * image.rowStride;
        for (int32_t x = 0; x < image.width; ++x, pixel += 3) {
            const int index = ((pixel[2] >> 4) << 8) | ((pixel[1] >> 4) << 4) | (pixel[0] >> 4);
            ++cells[index].pixelCount;
        }
    }
}

// The box with more than one cell and the largest extent in any channel; the first box and
// channel win a tie. Returns false when no box can be split.
bool chooseBox(const ColourBox* boxes, int boxTotal, int* chosenBox, int* chosenChannel) {
    int bestExtent = -1;
    for (int box = 0; box < boxTotal; ++box) {
        if (boxes[box].cellCount <= 1) continue;
        for (int channel = 0; channel < 3; ++channel) {
            if (boxes[box].extent[channel] > bestExtent) {
                bestExtent = boxes[box].extent[channel];
                *chosenBox = box;
                *chosenChannel = channel;
            }
        }
    }
    return bestExtent >= 0;
}

void splitBox(MedianCutWork& work, int chosen, int channel, int newBox) {
    ColourBox& box = work.boxes[chosen];
    int k = 0;
    for (int16_t cell = box.first; cell != NoCell && uint32_t(k) < box.cellCount; cell = work.cells[cell].next) {
        work.sorted[k++] = cell;
    }
    sortCells(work.cells, work.sorted, k, channel);
    for (int position = 0; position + 1 < k; ++position) {
        work.cells[work.sorted[position]].next = work.sorted[position + 1];
    }
    work.cells[work.sorted[k - 1]].next = NoCell;
    box.first = work.sorted[0];

    const uint32_t half = box.pixelCount / 2;
    uint32_t firstPixels = work.cells[work.sorted[0]].pixelCount;
    int f = 1;
    while (firstPixels + work.cells[work.sorted[f]].pixelCount <= half && f + 1 < k) {
        firstPixels += work.cells[work.sorted[f]].pixelCount;
        ++f;
    }
    work.cells[work.sorted[f - 1]].next = NoCell;

    ColourBox& added = work.boxes[newBox];
    added = box;
    added.first = work.sorted[f];
    added.cellCount = uint32_t(k - f);
    added.pixelCount = box.pixelCount - firstPixels;
    box.cellCount = uint32_t(f);
    box.pixelCount = firstPixels;

    const int oldOrigin = box.origin[channel];
    const int oldExtent = box.extent[channel];
    const int newOrigin = 16 * work.cells[work.sorted[f]].coordinate[channel];
    added.origin[channel] = uint8_t(newOrigin);
    added.extent[channel] = uint8_t(oldOrigin + oldExtent - newOrigin);
    box.extent[channel] = uint8_t(16 * work.cells[work.sorted[f - 1]].coordinate[channel] - oldOrigin);
}

PaletteColor meanColour(const MedianCutWork& work, const ColourBox& box) {
    if (box.cellCount == 0) return PaletteColor{};
    uint32_t sum[3] = {0, 0, 0};
    for (int16_t cell = box.first; cell != NoCell; cell = work.cells[cell].next) {
        for (int channel = 0; channel < 3; ++channel) sum[channel] += work.cells[cell].coordinate[channel];
    }
    return PaletteColor{uint8_t(sum[0] * 16 / box.cellCount), uint8_t(sum[1] * 16 / box.cellCount),
                        uint8_t(sum[2] * 16 / box.cellCount)};
}

}  // namespace

int medianCutPalette(const DecodedImage& image, int requestedCount, PaletteColor* palette, int* colourCount) {
    if (!hasConsistentLayout(image) || image.bitsPerPixel != 24) return -2;
    const int n = std::clamp(requestedCount, 1, BoxCount);
    std::unique_ptr<MedianCutWork> work(new (std::nothrow) MedianCutWork);
    if (!work) return -2;

    countPixels(image, work->cells);
    for (ColourBox& box : work->boxes) box = ColourBox{{0, 0, 0}, {255, 255, 255}, 0, 0, NoCell};
    ColourBox& all = work->boxes[0];
    int16_t last = NoCell;
    for (int16_t index = 0; index < CellCount; ++index) {
        if (work->cells[index].pixelCount == 0) continue;
        if (last == NoCell) all.first = index;
        else work->cells[last].next = index;
        last = index;
        ++all.cellCount;
    }
    all.pixelCount = uint32_t(image.width) * uint32_t(image.height);

    int boxTotal = 1;
    int chosen = 0;
    int channel = 0;
    while (boxTotal < n && chooseBox(work->boxes, boxTotal, &chosen, &channel)) {
        splitBox(*work, chosen, channel, boxTotal);
        ++boxTotal;
    }
    for (int index = 0; index < n; ++index) {
        palette[index] = index < boxTotal ? meanColour(*work, work->boxes[index]) : PaletteColor{};
    }
    *colourCount = boxTotal;
    return 0;
}
