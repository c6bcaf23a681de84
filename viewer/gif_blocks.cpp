#include "gif_blocks.h"

#include <cstring>

namespace {

uint32_t littleEndian16(const uint8_t* bytes) { return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8); }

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
    case EOF: return false;
    case 0x01:  // plain text: its fixed header, then text sub-blocks
        return skipBytes(file, 13) && skipSubBlocks(file);
    case 0xF9:  // graphic control: size byte, four bytes, terminator
        return skipBytes(file, 6);
    case 0xFF:  // application: its fixed header, then data sub-blocks
        return skipBytes(file, 12) && skipSubBlocks(file);
    default: return skipSubBlocks(file);
    }
}

}  // namespace

int32_t readGifImageStart(FILE* file, DecodedImage& image, GifImageData& data, uint64_t maxPixelBytes) {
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
    data.interlaced = (flags & 0x40) != 0;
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

    // A picture without columns has no row to write into.
    if (width == 0) {
        return gifCannotOpen;
    }

    // The end of the file reads as -1, outside 2..8 like any other bad size.
    const int minCodeSize = getc(file);
    if (minCodeSize < 2 || minCodeSize > 8) {
        return gifBadCodeSize;
    }
    data.minCodeSize = uint32_t(minCodeSize);

    const uint64_t blockBytes = uint64_t(image.rowStride) * height;
    if (blockBytes == 0 || !allocatePictureBytes(image.pixels, blockBytes, maxPixelBytes)) {
        return gifNoMemory;
    }
    return gifDecoded;
}

bool readSubBlock(SubBlockReader& reader) {
    const int size = getc(reader.file);
    if (size == EOF || size == 0) {
        return false;
    }
    if (fread(reader.block, 1, size_t(size), reader.file) != size_t(size)) {
        return false;
    }
    reader.length = uint32_t(size);
    return true;
}
