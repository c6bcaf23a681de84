#include "exif_orientation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "jpeg_test_writer.h"

namespace {

// Offsets inside the TIFF data of exifOrientationSegment: the directory's entry count, the
// orientation entry's tag, type, count and value.
constexpr size_t tiffStart = 6;
constexpr size_t entryCountAt = tiffStart + 8;
constexpr size_t orientationTagAt = tiffStart + 22;
constexpr size_t orientationTypeAt = tiffStart + 24;
constexpr size_t orientationCountAt = tiffStart + 26;
constexpr size_t orientationValueAt = tiffStart + 30;

void put(std::vector<uint8_t>& data, size_t at, uint32_t value, size_t bytes, bool bigEndian) {
    for (size_t i = 0; i < bytes; ++i) {
        const size_t shift = 8 * (bigEndian ? bytes - 1 - i : i);
        data[at + i] = uint8_t(value >> shift);
    }
}

TEST(ExifOrientation, EveryValueInBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        for (uint16_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "big-endian " : "little-endian ") << value);
            const std::vector<uint8_t> segment = exifOrientationSegment(value, bigEndian);
            EXPECT_EQ(exifOrientation(segment.data(), segment.size()), value);
        }
    }
}

TEST(ExifOrientation, AnythingMalformedReadsAsStored) {
    using Change = std::function<void(std::vector<uint8_t>&, bool bigEndian)>;
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"another signature", [](auto& d, bool) { d[3] = 'g'; }},
        {"no zero bytes after the signature", [](auto& d, bool) { d[5] = ' '; }},
        {"an unknown byte order", [](auto& d, bool) { d[tiffStart] = 'I', d[tiffStart + 1] = 'M'; }},
        {"no 42 after the byte order", [](auto& d, bool big) { put(d, tiffStart + 2, 43, 2, big); }},
        {"the directory inside the header", [](auto& d, bool big) { put(d, tiffStart + 4, 4, 4, big); }},
        {"the directory behind the segment",
         [](auto& d, bool big) { put(d, tiffStart + 4, uint32_t(d.size()), 4, big); }},
        {"a directory offset near 4 GiB", [](auto& d, bool big) { put(d, tiffStart + 4, 0xFFFFFFFE, 4, big); }},
        {"more entries than the segment holds", [](auto& d, bool big) { put(d, entryCountAt, 5, 2, big); }},
        {"the largest entry count", [](auto& d, bool big) { put(d, entryCountAt, 0xFFFF, 2, big); }},
        {"the segment ends inside the directory", [](auto& d, bool) { d.resize(orientationValueAt + 1); }},
        {"no orientation entry", [](auto& d, bool big) { put(d, orientationTagAt, 0x0113, 2, big); }},
        {"the orientation as a long", [](auto& d, bool big) { put(d, orientationTypeAt, 4, 2, big); }},
        {"two orientation values", [](auto& d, bool big) { put(d, orientationCountAt, 2, 4, big); }},
        {"value 0", [](auto& d, bool big) { put(d, orientationValueAt, 0, 2, big); }},
        {"value 9", [](auto& d, bool big) { put(d, orientationValueAt, 9, 2, big); }},
        {"value 0x0600", [](auto& d, bool big) { put(d, orientationValueAt, 0x0600, 2, big); }},
        {"only the signature", [](auto& d, bool) { d.resize(tiffStart); }},
        {"nothing", [](auto& d, bool) { d.clear(); }},
    };
    for (bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (bigEndian ? ", big-endian" : ", little-endian"));
            std::vector<uint8_t> segment = exifOrientationSegment(6, bigEndian);
            c.change(segment, bigEndian);
            EXPECT_EQ(exifOrientation(segment.data(), segment.size()), orientationAsStored);
        }
    }
    EXPECT_EQ(exifOrientation(nullptr, 0), orientationAsStored);
}

TEST(ExifOrientation, AnEntryCountOfZeroOrFewerEntriesStillReadsWhatIsThere) {
    std::vector<uint8_t> segment = exifOrientationSegment(8, false);
    put(segment, entryCountAt, 2, 2, false);  // the orientation is the second entry
    EXPECT_EQ(exifOrientation(segment.data(), segment.size()), 8);
    put(segment, entryCountAt, 1, 2, false);
    EXPECT_EQ(exifOrientation(segment.data(), segment.size()), orientationAsStored);
    put(segment, entryCountAt, 0, 2, false);
    EXPECT_EQ(exifOrientation(segment.data(), segment.size()), orientationAsStored);
}

}  // namespace
