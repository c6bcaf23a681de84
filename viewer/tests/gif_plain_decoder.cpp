// A second, plain decoder of the first image's LZW data for the fuzz target: every string is
// expanded through the stack, pixel by pixel, and rows go through a line buffer. The real
// decoder must agree with it on every input.
#include "gif_plain_decoder.h"

#include <cstring>
#include <vector>

#include "gif_blocks.h"
#include "gif_decoder.h"

namespace {

struct PlainRows {
    DecodedImage* image = nullptr;
    std::vector<uint8_t> line;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t pass = 0;
    bool interlaced = false;
    bool full = false;
};

void putPixel(PlainRows& rows, uint8_t pixel) {
    static const uint32_t start[4] = {0, 4, 2, 1};
    static const uint32_t step[4] = {8, 8, 4, 2};
    if (rows.full) {
        return;
    }
    DecodedImage& image = *rows.image;
    rows.line[rows.x++] = pixel;
    if (rows.x < uint32_t(image.width)) {
        return;
    }
    const uint32_t height = uint32_t(image.height);
    memcpy(image.pixels.data() + size_t(height - 1 - rows.y) * image.rowStride, rows.line.data(), image.rowStride);
    rows.x = 0;
    if (!rows.interlaced) {
        rows.full = ++rows.y >= height;
        return;
    }
    rows.y += step[rows.pass];
    while (rows.y >= height) {
        if (++rows.pass == 4) {
            rows.full = true;
            return;
        }
        rows.y = start[rows.pass];
    }
}

int32_t decodePlainly(FILE* file, DecodedImage& image, uint64_t maxPixelBytes) {
    GifImageData data;
    const int32_t start = readGifImageStart(file, image, data, maxPixelBytes);
    if (start != gifDecoded) {
        return start;
    }
    PlainRows rows;
    rows.image = &image;
    rows.line.assign(image.rowStride, 0);
    rows.interlaced = data.interlaced;
    std::vector<int32_t> prefix(4096);
    std::vector<int32_t> suffix(4096);
    std::vector<uint8_t> stack(4096);
    SubBlockReader reader;
    reader.file = file;
    uint32_t position = 0;
    uint32_t bitPosition = 0;

    const int32_t clear = 1 << data.minCodeSize;
    const int32_t end = clear + 1;
    int32_t next = clear + 2;
    int32_t codeSize = int32_t(data.minCodeSize) + 1;
    int32_t previous = -1;
    int32_t firstPixel = -1;
    for (;;) {
        int32_t code = 0;
        for (int32_t bit = 0; bit < codeSize; ++bit) {
            if (position == reader.length) {
                if (!readSubBlock(reader)) {
                    return gifTruncated;
                }
                position = 0;
            }
            code |= ((reader.block[position] >> bitPosition) & 1) << bit;
            if (++bitPosition == 8) {
                bitPosition = 0;
                ++position;
            }
        }
        if (code == end) {
            return gifDecoded;
        }
        if (code > next) {
            return gifCodeAboveNext;
        }
        if (code == clear) {
            next = clear + 2;
            codeSize = int32_t(data.minCodeSize) + 1;
            previous = -1;
            firstPixel = -1;
            continue;
        }
        int32_t depth = 0;
        int32_t walk = code;
        if (code == next) {
            if (previous < 0) {
                return gifNextWithoutPrevious;
            }
            stack[depth++] = uint8_t(firstPixel);
            walk = previous;
        }
        while (walk >= clear) {
            stack[depth++] = uint8_t(suffix[walk]);
            walk = prefix[walk];
        }
        stack[depth++] = uint8_t(walk);
        const int32_t stringFirst = walk;
        while (depth > 0) {
            putPixel(rows, stack[--depth]);
        }
        if (next < 4096 && previous >= 0) {
            prefix[next] = previous;
            suffix[next] = stringFirst;
            ++next;
            if (next >= (1 << codeSize) && codeSize < 12) {
                ++codeSize;
            }
        }
        previous = code;
        firstPixel = stringFirst;
    }
}

}  // namespace

int32_t decodeGifPlainly(FILE* file, DecodedImage& image, uint64_t maxPixelBytes) {
    const int32_t result = decodePlainly(file, image, maxPixelBytes);
    if (result != gifDecoded) {
        image.pixels.clear();
    }
    return result;
}
