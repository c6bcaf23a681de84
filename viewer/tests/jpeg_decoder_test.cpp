#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"

namespace {

struct MessageLog {
    std::vector<std::string> fatal;
    std::vector<std::string> warnings;
    int outOfMemory = 0;
};

void logFatal(void* context, const char* text) { static_cast<MessageLog*>(context)->fatal.push_back(text); }

void logWarning(void* context, const char* text) { static_cast<MessageLog*>(context)->warnings.push_back(text); }

void logOutOfMemory(void* context) { ++static_cast<MessageLog*>(context)->outOfMemory; }

JpegMessages messagesInto(MessageLog& log) {
    JpegMessages messages;
    messages.context = &log;
    messages.showFatalError = logFatal;
    messages.showWarning = logWarning;
    messages.showOutOfMemory = logOutOfMemory;
    return messages;
}

// The picture libjpeg itself produces for the file, turned into blue-green-red rows, bottom row
// first, rowStride apart, padding 0; CMYK stays black.
std::vector<uint8_t> expectedPixels(const LibraryDecode& reference, uint32_t rowStride) {
    std::vector<uint8_t> pixels(size_t(rowStride) * reference.height, 0);
    for (uint32_t y = 0; y < reference.height; ++y) {
        uint8_t* row = pixels.data() + size_t(reference.height - 1 - y) * rowStride;
        const uint8_t* in = reference.samples.data() + size_t(y) * reference.width * reference.components;
        for (uint32_t x = 0; x < reference.width; ++x) {
            if (reference.components == 3) {
                row[3 * x + 0] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x + 0];
            } else if (reference.components == 1) {
                row[3 * x + 0] = row[3 * x + 1] = row[3 * x + 2] = in[x];
            }
        }
    }
    return pixels;
}

void expectLibraryPicture(const std::string& path, const DecodedImage& image, uint32_t rowStride) {
    const LibraryDecode reference = decodeWithLibrary(path);
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(image.width, int32_t(reference.width));
    ASSERT_EQ(image.height, int32_t(reference.height));
    ASSERT_EQ(image.bitsPerPixel, 24);
    ASSERT_EQ(image.rowStride, rowStride);
    ASSERT_TRUE(image.pixels == expectedPixels(reference, rowStride));
}

TEST(JpegDecoder, PicturesEqualTheLibrarysOutputConverted) {
    struct Case {
        const char* name;
        JpegPicture picture;
        uint32_t rowStride;
        int components;
    };
    const Case cases[] = {
        {"4:4:4 colour", {37, 21, JpegKind::colour444}, 112, 3},
        {"4:2:0 colour", {37, 21, JpegKind::colour420}, 112, 3},
        {"progressive", {64, 48, JpegKind::progressive}, 192, 3},
        {"greyscale", {30, 17, JpegKind::grey}, 92, 1},
        {"width 1", {1, 9, JpegKind::colour420}, 4, 3},
        {"width 2", {2, 5, JpegKind::colour444}, 8, 3},
        {"width 3", {3, 4, JpegKind::grey}, 12, 1},
        {"height 1", {16, 1, JpegKind::colour420}, 48, 3},
        {"odd height 3", {8, 3, JpegKind::colour420}, 24, 3},
        {"odd height 33", {19, 33, JpegKind::progressive}, 60, 3},
        {"CMYK stays black", {24, 11, JpegKind::cmyk}, 72, 4},
        {"width 45: rows turned 16, 8 and 1 pixels at a time", {45, 7, JpegKind::colour444}, 136, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("picture.jpg", makeJpeg(c.picture));
        MessageLog log;
        DecodedImage image;
        ASSERT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::decoded);
        EXPECT_TRUE(log.fatal.empty());
        EXPECT_TRUE(log.warnings.empty());
        EXPECT_EQ(decodeWithLibrary(path).components, c.components);
        expectLibraryPicture(path, image, c.rowStride);
        if (c.components == 4) {
            EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0), long(image.pixels.size()));
        }
        std::remove(path.c_str());
    }
}

// Where shown pixel (x, y), from the top-left corner, comes from in the stored picture.
struct StoredPoint {
    uint32_t x;
    uint32_t y;
};

StoredPoint storedPointOf(uint16_t orientation, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, height - 1 - x};
    case 7: return {width - 1 - y, height - 1 - x};
    case 8: return {width - 1 - y, x};
    default: return {x, y};
    }
}

TEST(JpegDecoder, PhotosComeOutTurnedAsTheirExifOrientationSays) {
    const JpegPicture pictures[] = {
        {37, 21, JpegKind::colour420},   // 21 rows: one band
        {130, 23, JpegKind::colour420},  // columns beyond two tiles of 64
        {70, 150, JpegKind::colour420},  // bands of 64, 64 and 22 rows, through both buffers
        {23, 130, JpegKind::grey},       // bands of 64, 64 and 2 rows expanded from grey
        {19, 33, JpegKind::grey},       {24, 11, JpegKind::cmyk},
    };
    for (const JpegPicture& picture : pictures) {
        const std::vector<uint8_t> plain = makeJpeg(picture);
        const std::string plainPath = writeTestFile("plain.jpg", plain);
        const LibraryDecode stored = decodeWithLibrary(plainPath);
        std::remove(plainPath.c_str());
        ASSERT_TRUE(stored.ok);
        for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message()
                         << picture.width << "x" << picture.height << " orientation " << orientation);
            const bool swapped = orientation >= 5;
            const uint32_t width = swapped ? picture.height : picture.width;
            const uint32_t height = swapped ? picture.width : picture.height;
            const uint32_t rowStride = (width * 3 + 3) / 4 * 4;
            std::vector<uint8_t> expected(size_t(rowStride) * height, 0);
            for (uint32_t y = 0; y < height && stored.components != 4; ++y) {
                uint8_t* row = expected.data() + size_t(height - 1 - y) * rowStride;
                for (uint32_t x = 0; x < width; ++x) {
                    const StoredPoint from = storedPointOf(orientation, x, y, picture.width, picture.height);
                    const uint8_t* sample =
                        stored.samples.data() + (size_t(from.y) * picture.width + from.x) * size_t(stored.components);
                    const bool grey = stored.components == 1;
                    row[3 * x + 0] = sample[grey ? 0 : 2];
                    row[3 * x + 1] = sample[grey ? 0 : 1];
                    row[3 * x + 2] = sample[0];
                }
            }
            const std::string path = writeTestFile(
                "turned.jpg", withApp1Segment(plain, exifOrientationSegment(orientation, orientation % 2 == 0)));
            MessageLog log;
            DecodedImage image;
            ASSERT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::decoded);
            EXPECT_TRUE(log.warnings.empty());
            EXPECT_EQ(image.width, int32_t(width));
            EXPECT_EQ(image.height, int32_t(height));
            EXPECT_EQ(image.rowStride, rowStride);
            EXPECT_TRUE(image.pixels == expected);
            std::remove(path.c_str());
        }
    }
}

// Only the first EXIF segment counts, other APP1 data is passed over, and a segment cut by the
// end of the file does not stop the picture.
TEST(JpegDecoder, OrientationComesFromTheFirstExifSegmentOnly) {
    const std::vector<uint8_t> plain = makeJpeg({12, 7, JpegKind::colour444});
    const std::vector<uint8_t> other = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t width;
    };
    const Case cases[] = {
        {"another APP1 first", withApp1Segment(withApp1Segment(plain, exifOrientationSegment(6, true)), other), 7},
        {"two EXIF segments",
         withApp1Segment(withApp1Segment(plain, exifOrientationSegment(8, false)), exifOrientationSegment(1, false)),
         12},
        {"an EXIF segment of six bytes", withApp1Segment(plain, {'E', 'x', 'i', 'f', 0, 0}), 12},
        {"an empty APP1", withApp1Segment(plain, {}), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("segments.jpg", c.bytes);
        MessageLog log;
        DecodedImage image;
        ASSERT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::decoded);
        EXPECT_TRUE(log.warnings.empty());
        EXPECT_EQ(image.width, c.width);
        std::remove(path.c_str());
    }
    // A file that ends inside its EXIF segment: the library's warning, then its fatal error.
    std::vector<uint8_t> cut = withApp1Segment(plain, exifOrientationSegment(6, false));
    cut.resize(20);
    const std::string path = writeTestFile("cut-exif.jpg", cut);
    MessageLog log;
    DecodedImage image;
    EXPECT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::fatalError);
    EXPECT_EQ(log.fatal.size(), 1u);
    std::remove(path.c_str());
}

TEST(JpegDecoder, CutDataWarnsOnceAndStillMakesThePicture) {
    const std::vector<uint8_t> whole = makeJpeg({120, 90, JpegKind::colour420});
    for (size_t keep : {whole.size() / 2, whole.size() - 2, size_t(700)}) {
        SCOPED_TRACE(keep);
        const std::string path =
            writeTestFile("cut.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
        MessageLog log;
        DecodedImage image;
        ASSERT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::decoded);
        EXPECT_TRUE(log.fatal.empty());
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_EQ(log.warnings[0], "Premature end of JPEG file");
        expectLibraryPicture(path, image, 360);
        std::remove(path.c_str());
    }
}

TEST(JpegDecoder, FilesThatAreNoJpegGiveTheLibrarysFatalMessage) {
    const std::vector<uint8_t> png = pngFileStart();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"a PNG", png, "Not a JPEG file: starts with 0x89 0x50"},
        {"an empty file", {}, "Empty input file"},
        {"no image after the start marker", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("bad.jpg", c.bytes);
        MessageLog log;
        DecodedImage image;
        image.pixels.assign(16, 1);  // left from an earlier picture
        EXPECT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log)), JpegResult::fatalError);
        ASSERT_EQ(log.fatal.size(), 1u);
        EXPECT_EQ(log.fatal[0], c.message);
        EXPECT_TRUE(log.warnings.empty());
        EXPECT_EQ(log.outOfMemory, 0);
        EXPECT_TRUE(image.pixels.empty());
        std::remove(path.c_str());
    }
}

TEST(JpegDecoder, MissingFileCannotBeOpened) {
    MessageLog log;
    DecodedImage image;
    EXPECT_EQ(decodeJpegFile("no-such-folder/no-such-picture.jpg", image, messagesInto(log)), JpegResult::cannotOpen);
    EXPECT_TRUE(log.fatal.empty());
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(log.outOfMemory, 0);
}

TEST(JpegDecoder, PicturesTooLargeForMemoryAreOutOfMemory) {
    struct Case {
        const char* name;
        uint16_t width;
        uint16_t height;
    };
    const Case cases[] = {
        {"far larger", 65000, 65000},
        // 65576 bytes a row: 4 GiB and 260704 bytes, which a 32-bit size would keep as 260704.
        {"just over 4 GiB", 21858, 65500},
    };
    MessageLog log;
    DecodedImage image;
    int reported = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string huge =
            writeTestFile("huge.jpg", withFrameSize(makeJpeg({16, 16, JpegKind::colour420}), c.width, c.height));
        EXPECT_EQ(decodeJpegFile(huge.c_str(), image, messagesInto(log)), JpegResult::outOfMemory);
        EXPECT_TRUE(log.fatal.empty());
        EXPECT_EQ(log.outOfMemory, ++reported);
        EXPECT_TRUE(image.pixels.empty());
        std::remove(huge.c_str());
    }

    const std::string small = writeTestFile("small.jpg", makeJpeg({10, 10, JpegKind::colour420}));
    EXPECT_EQ(decodeJpegFile(small.c_str(), image, messagesInto(log), 32 * 10 - 1), JpegResult::outOfMemory);
    EXPECT_EQ(log.outOfMemory, ++reported);
    EXPECT_EQ(decodeJpegFile(small.c_str(), image, messagesInto(log), 32 * 10), JpegResult::decoded);
    EXPECT_EQ(log.outOfMemory, reported);
    std::remove(small.c_str());
}

// A file of several scans keeps every coefficient until its last scan: those bytes and the
// picture's, from the header, must fit the limit together, or nothing is set aside for it.
TEST(JpegDecoder, APictureAndTheCoefficientsOfItsScansFitTheLimitTogether) {
    const std::vector<uint8_t> progressive = makeJpeg({64, 48, JpegKind::progressive});
    const std::vector<uint8_t> baseline = makeJpeg({64, 48, JpegKind::colour420});
    const std::vector<uint8_t> turned =
        withApp1Segment(makeJpeg({40, 30, JpegKind::progressive}), exifOrientationSegment(6, false));
    // 64 x 48: rows of 192 bytes; 4:2:0 blocks 8 x 6 and twice 4 x 3, 128 bytes each.
    // 40 x 30 turned: 40 rows of 92 bytes; blocks 6 x 4 (whole sampling units) and twice 3 x 2.
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        uint64_t limit;
        JpegResult expected;
    };
    const Case cases[] = {
        {"progressive, pixels and coefficients fit", progressive, 9216 + 9216, JpegResult::decoded},
        {"progressive, one byte short", progressive, 9216 + 9216 - 1, JpegResult::outOfMemory},
        {"progressive, room for the pixels only", progressive, 9216, JpegResult::outOfMemory},
        {"one scan keeps no coefficients", baseline, 9216, JpegResult::decoded},
        {"one scan, one byte short", baseline, 9216 - 1, JpegResult::outOfMemory},
        {"progressive turned, rows of the turned width", turned, 3680 + 4608, JpegResult::decoded},
        {"progressive turned, one byte short", turned, 3680 + 4608 - 1, JpegResult::outOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("limit.jpg", c.bytes);
        MessageLog log;
        DecodedImage image;
        EXPECT_EQ(decodeJpegFile(path.c_str(), image, messagesInto(log), c.limit), c.expected);
        const bool refused = c.expected == JpegResult::outOfMemory;
        EXPECT_EQ(log.outOfMemory, refused ? 1 : 0);
        EXPECT_TRUE(log.warnings.empty());
        EXPECT_TRUE(log.fatal.empty());
        EXPECT_EQ(image.pixels.empty(), refused);
        std::remove(path.c_str());
    }
}

}  // namespace
