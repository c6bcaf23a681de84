#include "exif_orientation.h"

#include <cstring>

namespace {

constexpr uint16_t orientationTag = 0x0112;
constexpr uint16_t shortType = 3;
constexpr size_t exifHeaderSize = 6;  // "Exif" and two zero bytes
constexpr size_t tiffHeaderSize = 8;  // byte order, 42, offset of the first directory
constexpr size_t entrySize = 12;

struct TiffBytes {
    const uint8_t* data;
    size_t size;
    bool bigEndian;
};

// Callers have checked that the bytes lie inside.
uint16_t read16(const TiffBytes& tiff, size_t at) {
    const uint8_t* p = tiff.data + at;
    return tiff.bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t read32(const TiffBytes& tiff, size_t at) {
    const uint8_t* p = tiff.data + at;
    return tiff.bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                          : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

uint8_t exifOrientation(const uint8_t* segment, size_t size) {
    if (segment == nullptr || size < exifHeaderSize + tiffHeaderSize ||
        std::memcmp(segment, "Exif\0\0", exifHeaderSize) != 0) {
        return orientationAsStored;
    }
    TiffBytes tiff{segment + exifHeaderSize, size - exifHeaderSize, false};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
        tiff.bigEndian = true;
    } else if (tiff.data[0] != 'I' || tiff.data[1] != 'I') {
        return orientationAsStored;
    }
    if (read16(tiff, 2) != 42) return orientationAsStored;
    // Sizes in 64 bits: a directory offset near 4 GiB must not wrap around.
    const uint64_t directory = read32(tiff, 4);
    if (directory < tiffHeaderSize || directory + 2 > tiff.size) return orientationAsStored;
    const uint64_t entries = read16(tiff, size_t(directory));
    if (directory + 2 + entries * entrySize > tiff.size) return orientationAsStored;
    for (uint64_t index = 0; index < entries; ++index) {
        const size_t entry = size_t(directory + 2 + index * entrySize);
        if (read16(tiff, entry) != orientationTag) continue;
        if (read16(tiff, entry + 2) != shortType || read32(tiff, entry + 4) != 1) return orientationAsStored;
        const uint16_t value = read16(tiff, entry + 8);  // a single short sits at the start of the value field
        return value >= 1 && value <= 8 ? uint8_t(value) : orientationAsStored;
    }
    return orientationAsStored;
}
