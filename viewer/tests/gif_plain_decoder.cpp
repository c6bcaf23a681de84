// A second, plain GIF decoder for the fuzz target: every string is expanded through the stack
// and rows go through a line buffer. The real decoder must agree with it on every input.
#include "gif_plain_decoder.h"

#include "gif_decoder.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t tableSize = 4096;
constexpr uint32_t largestCodeSize = 12;

// The image data as a bit stream: sub-blocks are read only when their bytes are needed.
struct CodeReader {
    FILE* file = nullptr;
    uint8_t block[256] = {};
    uint32_t length = 0;
    uint32_t position = 0;
    uint32_t bits = 0;      // bits read but not yet taken, least significant first
    uint32_t bitCount = 0;
};

// Each table code is its prefix code's string followed by one suffix pixel; the first pixel and
// the length are kept too, so a string can be written straight into the line from its end.
struct LzwTables {
    uint16_t prefix[tableSize];
    uint8_t suffix[tableSize];
    uint8_t first[tableSize];
    uint16_t length[tableSize];
    uint8_t stack[tableSize + 1];
};

struct RowWriter {
    uint8_t* line = nullptr;   // one picture row; its bytes beyond width stay 0
    uint8_t* block = nullptr;  // the pixel block, bottom row first
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowStride = 0;
    uint32_t x = 0;
    uint32_t y = 0;            // row in picture order
    uint32_t pass = 0;
    bool interlaced = false;
    bool full = false;         // every row written: further pixels are dropped
};

constexpr uint32_t passStart[4] = {0, 4, 2, 1};
constexpr uint32_t passStep[4] = {8, 8, 4, 2};

uint32_t littleEndian16(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8);
}

void clearPalette(DecodedImage& image) {
    for (PaletteColor& colour : image.palette) {
        colour = PaletteColor{};
    }
}

bool readColourTable(FILE* file, DecodedImage& image, uint32_t sizeBits) {
    uint8_t table[3 * 256];
    const size_t entries = size_t{1} << (sizeBits + 1);
    if (fread(table, 3, entries, file) != entries) {
        return false;
    }
    for (size_t i = 0; i < entries; ++i) {
        image.palette[i] = PaletteColor{table[3 * i], table[3 * i + 1], table[3 * i + 2]};
    }
    return true;
}

bool skipBytes(FILE* file, size_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        const size_t part = count < sizeof scratch ? count : sizeof scratch;
        if (fread(scratch, 1, part, file) != part) {
            return false;
        }
        count -= part;
    }
    return true;
}

bool skipSubBlocks(FILE* file) {
    for (;;) {
        const int size = getc(file);
        if (size == EOF) {
            return false;
        }
        if (size == 0) {
            return true;
        }
        if (!skipBytes(file, size_t(size))) {
            return false;
        }
    }
}

// Skips one extension after its introducer; false at the end of the file.
bool skipExtension(FILE* file) {
    const int label = getc(file);
    switch (label) {
    case EOF:
        return false;
    case 0x01:  // plain text: its fixed header, then text sub-blocks
        return skipBytes(file, 13) && skipSubBlocks(file);
    case 0xF9:  // graphic control: size byte, four bytes, terminator
        return skipBytes(file, 6);
    case 0xFF:  // application: its fixed header, then data sub-blocks
        return skipBytes(file, 12) && skipSubBlocks(file);
    default:
        return skipSubBlocks(file);
    }
}

bool readSubBlock(CodeReader& reader) {
    const int size = getc(reader.file);
    if (size == EOF || size == 0) {
        return false;
    }
    if (fread(reader.block, 1, size_t(size), reader.file) != size_t(size)) {
        return false;
    }
    reader.length = uint32_t(size);
    reader.position = 0;
    return true;
}

void nextRow(RowWriter& writer) {
    writer.x = 0;
    if (!writer.interlaced) {
        writer.full = ++writer.y >= writer.height;
        return;
    }
    writer.y += passStep[writer.pass];
    while (writer.y >= writer.height) {
        if (++writer.pass == 4) {
            writer.full = true;
            return;
        }
        writer.y = passStart[writer.pass];
    }
}

void storeRow(RowWriter& writer) {
    uint8_t* row = writer.block + size_t(writer.height - 1 - writer.y) * writer.rowStride;
    memcpy(row, writer.line, writer.rowStride);
    nextRow(writer);
}

// Writes a string of `count` pixels from `pixels` forward, storing each row as it fills.
void writePixels(RowWriter& writer, const uint8_t* pixels, uint32_t count) {
    while (count > 0 && !writer.full) {
        uint32_t part = writer.width - writer.x;
        if (part > count) {
            part = count;
        }
        memcpy(writer.line + writer.x, pixels, part);
        writer.x += part;
        pixels += part;
        count -= part;
        if (writer.x == writer.width) {
            storeRow(writer);
        }
    }
}

// Writes the string of `code`, followed by `extra` when it is 0..255 (the code-equals-next case).
inline void writeString(RowWriter& writer, LzwTables& tables, uint32_t code, int extra) {
    if (writer.full) {
        return;
    }
    const uint32_t codeLength = tables.length[code];
    const uint32_t count = codeLength + (extra >= 0 ? 1 : 0);
    const bool fitsInRow = writer.x + count <= writer.width;
    // In the row the string goes straight to its place; across rows it goes through the stack.
    uint8_t* end = fitsInRow ? writer.line + writer.x + count : tables.stack + count;
    uint8_t* out = end;
    if (extra >= 0) {
        *--out = uint8_t(extra);
    }
    for (uint32_t i = codeLength; i > 1; --i) {
        *--out = tables.suffix[code];
        code = tables.prefix[code];
    }
    *--out = tables.suffix[code];
    if (!fitsInRow) {
        writePixels(writer, out, count);
        return;
    }
    writer.x += count;
    if (writer.x == writer.width) {
        storeRow(writer);
    }
}

int32_t decodeImageData(CodeReader& reader, LzwTables& tables, RowWriter& writer, uint32_t minCodeSize) {
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    for (uint32_t code = 0; code < clearCode; ++code) {
        tables.suffix[code] = uint8_t(code);
        tables.first[code] = uint8_t(code);
        tables.length[code] = 1;
    }
    uint32_t next = clearCode + 2;
    uint32_t codeSize = minCodeSize + 1;
    uint32_t limit = 1u << codeSize;
    int32_t previous = -1;
    for (;;) {
        while (reader.bitCount < codeSize) {
            if (reader.position == reader.length && !readSubBlock(reader)) {
                return gifTruncated;
            }
            reader.bits |= uint32_t(reader.block[reader.position++]) << reader.bitCount;
            reader.bitCount += 8;
        }
        const uint32_t code = reader.bits & (limit - 1);
        reader.bits >>= codeSize;
        reader.bitCount -= codeSize;

        if (code == endCode) {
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
        uint32_t firstPixel = 0;
        if (code == next) {
            if (previous < 0) {
                return gifNextWithoutPrevious;
            }
            firstPixel = tables.first[previous];
            writeString(writer, tables, uint32_t(previous), int(firstPixel));
        } else {
            firstPixel = tables.first[code];
            writeString(writer, tables, code, -1);
        }
        if (next < tableSize && previous >= 0) {
            tables.prefix[next] = uint16_t(previous);
            tables.suffix[next] = uint8_t(firstPixel);
            tables.first[next] = tables.first[previous];
            tables.length[next] = uint16_t(tables.length[previous] + 1);
            ++next;
            if (next >= limit && codeSize < largestCodeSize) {
                ++codeSize;
                limit <<= 1;
            }
        }
        previous = int32_t(code);
    }
}

int32_t decodeStream(FILE* file, DecodedImage& image, uint64_t maxPixelBytes) {
    uint8_t header[13];
    if (fread(header, 1, sizeof header, file) != sizeof header || memcmp(header, "GIF", 3) != 0) {
        return gifBadHeader;
    }
    // The logical screen size is overwritten by the image's own size below.
    image.width = int32_t(littleEndian16(header + 6));
    image.height = int32_t(littleEndian16(header + 8));
    clearPalette(image);
    if ((header[10] & 0x80) != 0 && !readColourTable(file, image, header[10] & 7)) {
        return gifTruncated;
    }

    for (;;) {
        const int introducer = getc(file);
        if (introducer == EOF || introducer == 0x00) {
            return gifNoBlock;
        }
        if (introducer == 0x2C) {
            break;
        }
        if (introducer == 0x21 && !skipExtension(file)) {
            return gifNoBlock;
        }
        // Any other byte, the trailer included, is passed over.
    }

    uint8_t descriptor[9];
    if (fread(descriptor, 1, sizeof descriptor, file) != sizeof descriptor) {
        return gifTruncated;
    }
    const uint32_t width = littleEndian16(descriptor + 4);
    const uint32_t height = littleEndian16(descriptor + 6);
    const uint8_t flags = descriptor[8];
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.bitsPerPixel = 8;
    image.rowStride = (width + 3) & ~3u;
    if ((flags & 0x80) != 0) {
        clearPalette(image);
        if (!readColourTable(file, image, flags & 7)) {
            return gifTruncated;
        }
    }

    // A picture without columns has no line to write into.
    const uint32_t lineBytes = image.rowStride > width ? image.rowStride : width;
    if (lineBytes == 0) {
        return gifCannotOpen;
    }
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineBytes]());
    if (!line) {
        return gifCannotOpen;
    }

    const int minCodeSize = getc(file);
    if (minCodeSize == EOF) {
        return gifTruncated;
    }
    if (minCodeSize < 2 || minCodeSize > 8) {
        return gifBadCodeSize;
    }

    const uint64_t blockBytes = uint64_t(image.rowStride) * height;
    if (blockBytes == 0 || !allocatePictureBytes(image.pixels, blockBytes, maxPixelBytes)) {
        return gifNoMemory;
    }

    std::unique_ptr<LzwTables> tables(new (std::nothrow) LzwTables);
    if (!tables) {
        return gifNoMemory;
    }
    CodeReader reader;
    reader.file = file;
    RowWriter writer;
    writer.line = line.get();
    writer.block = image.pixels.data();
    writer.width = width;
    writer.height = height;
    writer.rowStride = image.rowStride;
    writer.interlaced = (flags & 0x40) != 0;
    return decodeImageData(reader, *tables, writer, uint32_t(minCodeSize));
}

}  // namespace

int32_t decodeGifPlainly(FILE* file, DecodedImage& image, uint64_t maxPixelBytes) {
    const int32_t result = decodeStream(file, image, maxPixelBytes);
    if (result != gifDecoded) {
        image.pixels.clear();
    }
    return result;
}
