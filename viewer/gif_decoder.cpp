#include "gif_decoder.h"

#include <cstring>
#include <memory>
#include <new>

#include "gif_blocks.h"

namespace {

constexpr uint32_t tableSize = 4096;
constexpr uint32_t largestCodeSize = 12;

// Each table code is its prefix code's string followed by one suffix pixel; its first pixel and
// length are kept too.
struct TableEntry {
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t first;
};

struct LzwTables {
    TableEntry entries[tableSize];
    // Where each code's string was already written out in one piece (a single pixel: its value in
    // singlePixels), or null. Most strings are copied from there instead of being expanded pixel
    // by pixel along the prefix chain; the pixels written stay as they are, so the copy is exact.
    const uint8_t* source[tableSize];
    uint8_t singlePixels[256 + 16];  // 16 more: copies of short strings read 16 bytes
    uint8_t stack[tableSize + 1];    // a string that crosses rows, expanded last pixel first
};

// Rows go straight into the pixel block (bottom row first) in picture or interlace order.
struct RowWriter {
    uint8_t* block = nullptr;
    uint8_t* row = nullptr;  // the block row of picture row y
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowStride = 0;
    uint32_t x = 0;
    uint32_t y = 0;  // row in picture order
    uint32_t pass = 0;
    bool interlaced = false;
    bool full = false;  // every row written: further pixels are dropped
};

constexpr uint32_t passStart[4] = {0, 4, 2, 1};
constexpr uint32_t passStep[4] = {8, 8, 4, 2};

void nextRow(RowWriter& writer) {
    writer.x = 0;
    if (!writer.interlaced) {
        writer.full = ++writer.y >= writer.height;
    } else {
        writer.y += passStep[writer.pass];
        while (writer.y >= writer.height && !writer.full) {
            writer.full = ++writer.pass == 4;
            writer.y = writer.full ? 0 : passStart[writer.pass];
        }
    }
    if (!writer.full) {
        writer.row = writer.block + size_t(writer.height - 1 - writer.y) * writer.rowStride;
    }
}

// Writes `count` pixels forward, moving to the next row whenever one fills.
void writePixels(RowWriter& writer, const uint8_t* pixels, uint32_t count) {
    while (count > 0 && !writer.full) {
        uint32_t part = writer.width - writer.x;
        if (part > count) {
            part = count;
        }
        memcpy(writer.row + writer.x, pixels, part);
        writer.x += part;
        pixels += part;
        count -= part;
        if (writer.x == writer.width) {
            nextRow(writer);
        }
    }
}

// Expands a string along its prefix chain, writing backward from `end`.
void expandString(const TableEntry* table, uint32_t code, uint8_t* end) {
    for (uint32_t i = table[code].length; i > 1; --i) {
        *--end = table[code].suffix;
        code = table[code].prefix;
    }
    *--end = table[code].suffix;
}

// Copies 16 bytes; both halves are loaded before either is stored, so the source may run into
// the destination (only its first bytes, already written, are the string).
inline void copySixteen(uint8_t* to, const uint8_t* from) {
    uint64_t low;
    uint64_t high;
    memcpy(&low, from, 8);
    memcpy(&high, from + 8, 8);
    memcpy(to, &low, 8);
    memcpy(to + 8, &high, 8);
}

// The hot loop keeps its state in locals: pixel stores through byte pointers could otherwise
// alias every field and force reloads.
int32_t decodeImageData(SubBlockReader& reader, LzwTables& tables, RowWriter& writer, uint32_t minCodeSize,
                        const std::atomic<bool>* cancel) {
    TableEntry* const table = tables.entries;
    const uint8_t** const source = tables.source;
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    for (uint32_t code = 0; code < clearCode; ++code) {
        table[code] = TableEntry{0, 1, uint8_t(code), uint8_t(code)};
        tables.singlePixels[code] = uint8_t(code);
        source[code] = tables.singlePixels + code;
    }
    uint32_t next = clearCode + 2;
    uint32_t codeSize = minCodeSize + 1;
    uint32_t limit = 1u << codeSize;
    int32_t previous = -1;

    const uint8_t* input = reader.block;
    const uint8_t* inputEnd = reader.block;
    uint32_t bits = 0;  // read but not yet taken, least significant first
    uint32_t bitCount = 0;

    // A string written less than 16 bytes before the block's end cannot be read 16 at a time.
    uint8_t* const block = writer.block;
    const size_t blockBytes = size_t(writer.rowStride) * writer.height;
    const uint32_t width = writer.width;
    uint8_t* row = writer.row;
    uint32_t x = 0;
    bool full = writer.full;
    // Where the previous string was written in one piece (or null), and the byte after it.
    const uint8_t* previousSource = nullptr;
    const uint8_t* previousEnd = nullptr;

    for (;;) {
        while (bitCount < codeSize) {
            if (input == inputEnd) {
                if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                    return gifCancelled;
                }
                if (!readSubBlock(reader)) {
                    return gifTruncated;
                }
                input = reader.block;
                inputEnd = reader.block + reader.length;
            }
            bits |= uint32_t(*input++) << bitCount;
            bitCount += 8;
        }
        const uint32_t code = bits & (limit - 1);
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == endCode) {
            if (!full && x > 0) {
                memset(row, 0, width);  // a row the data left unfinished is not shown
            }
            return gifDecoded;
        }
        if (code > next) {
            return gifCodeAboveNext;
        }
        if (code == clearCode) {
            next = clearCode + 2;
            codeSize = minCodeSize + 1;
            limit = 1u << codeSize;
            previous = -1;
            continue;
        }

        // The string: that of `code`, or for the next free code, the previous string and its
        // own first pixel.
        uint32_t stringCode = code;
        int32_t extra = -1;
        if (code == next) {
            if (previous < 0) {
                return gifNextWithoutPrevious;
            }
            stringCode = uint32_t(previous);
            extra = table[previous].first;
        }
        const TableEntry entry = table[stringCode];
        const uint8_t* written = nullptr;  // this string in one piece, once written
        const uint8_t* writtenEnd = nullptr;
        const uint8_t* newSource = nullptr;
        if (!full) {
            const uint32_t length = entry.length;
            const uint32_t count = length + (extra >= 0 ? 1u : 0u);
            uint8_t* out = row + x;
            if (x + count <= width) {
                const uint8_t* from = source[stringCode];
                // Over-copying stays inside this row, on pixels still to be written.
                if (from != nullptr && length <= 16 && x + 16 <= width) {
                    copySixteen(out, from);
                } else if (from != nullptr) {
                    memcpy(out, from, length);
                } else {
                    expandString(table, stringCode, out + length);
                }
                if (extra >= 0) {
                    out[length] = uint8_t(extra);
                }
                written = size_t(out - block) + 16 <= blockBytes ? out : nullptr;
                writtenEnd = out + count;
                x += count;
                if (x == width) {
                    nextRow(writer);
                    row = writer.row;
                    x = 0;
                    full = writer.full;
                }
            } else {
                // Across rows: expand onto the stack, then write forward row by row.
                uint8_t* end = tables.stack + count;
                if (extra >= 0) {
                    *--end = uint8_t(extra);
                }
                expandString(table, stringCode, end);
                writer.x = x;
                writePixels(writer, tables.stack, count);
                row = writer.row;
                x = writer.x;
                full = writer.full;
            }
            // The new entry, the previous string and this one's first pixel, lies in one piece
            // where the previous string does if this string began right after it.
            if (previousEnd == out) {
                newSource = previousSource;
            }
        }

        if (next < tableSize && previous >= 0) {
            table[next] = TableEntry{uint16_t(previous), uint16_t(table[previous].length + 1), entry.first,
                                     table[previous].first};
            source[next] = newSource;
            ++next;
            if (next >= limit && codeSize < largestCodeSize) {
                ++codeSize;
                limit <<= 1;
            }
        }
        previous = int32_t(code);
        previousSource = written;
        previousEnd = writtenEnd;
    }
}

int32_t decodeStream(FILE* file, DecodedImage& image, uint64_t maxPixelBytes, const std::atomic<bool>* cancel) {
    GifImageData data;
    const int32_t start = readGifImageStart(file, image, data, maxPixelBytes);
    if (start != gifDecoded) {
        return start;
    }
    std::unique_ptr<LzwTables> tables(new (std::nothrow) LzwTables);
    if (!tables) {
        return gifNoMemory;
    }
    SubBlockReader reader;
    reader.file = file;
    RowWriter writer;
    writer.block = image.pixels.data();
    writer.width = uint32_t(image.width);
    writer.height = uint32_t(image.height);
    writer.rowStride = image.rowStride;
    writer.row = writer.block + size_t(writer.height - 1) * writer.rowStride;
    writer.interlaced = data.interlaced;
    return decodeImageData(reader, *tables, writer, data.minCodeSize, cancel);
}

}  // namespace

int32_t decodeGifStream(FILE* file, DecodedImage& image, uint64_t maxPixelBytes, const std::atomic<bool>* cancel) {
    const int32_t result = decodeStream(file, image, maxPixelBytes, cancel);
    if (result != gifDecoded) {
        image.pixels.clear();
        image.pixels.shrink_to_fit();
    }
    return result;
}

int32_t decodeGifFile(const char* path, DecodedImage& image) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        return gifCannotOpen;
    }
    const int32_t result = decodeGifStream(file, image);
    fclose(file);
    return result;
}
