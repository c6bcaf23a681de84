#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "gif_decoder.h"
#include "gif_test_writer.h"

namespace {

int32_t decodeBytes(const std::vector<uint8_t>& bytes, DecodedImage& image) {
    const std::string path = writeTestFile("decoder.gif", bytes);
    EXPECT_FALSE(path.empty());
    const int32_t result = decodeGifFile(path.c_str(), image);
    std::remove(path.c_str());
    return result;
}

// Checks size, stride and every pixel (indices top row first), and that row padding is 0.
void expectPicture(const DecodedImage& image, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices) {
    ASSERT_EQ(image.width, int32_t(width));
    ASSERT_EQ(image.height, int32_t(height));
    ASSERT_EQ(image.bitsPerPixel, 8);
    ASSERT_EQ(image.rowStride, (width + 3) / 4 * 4);
    ASSERT_EQ(image.pixels.size(), size_t(image.rowStride) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = image.pixels.data() + size_t(height - 1 - y) * image.rowStride;
        for (uint32_t x = 0; x < image.rowStride; ++x) {
            const uint8_t expected = x < width ? indices[size_t(y) * width + x] : 0;
            ASSERT_EQ(row[x], expected) << "row " << y << " column " << x;
        }
    }
}

GifImage plainImage(uint16_t width, uint16_t height, uint32_t minCodeSize = 8, uint32_t seed = 1) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.minCodeSize = minCodeSize;
    image.indices = makeIndices(width, height, 1u << minCodeSize, seed);
    return image;
}

GifFile fileWith(GifImage image) {
    GifFile file;
    file.screenWidth = image.width;
    file.screenHeight = image.height;
    file.globalTable = makeColourTable(256, 3);
    file.images.push_back(std::move(image));
    return file;
}

// A one-row picture whose data is the given raw codes (code widths as a decoder reads them).
std::vector<uint8_t> gifWithCodes(uint16_t width, uint32_t minCodeSize, const std::vector<GifCode>& codes) {
    GifImage image;
    image.width = width;
    image.height = 1;
    image.minCodeSize = minCodeSize;
    GifFile file = fileWith(image);
    std::vector<uint8_t> out = gifHeader(file);
    appendImageStart(out, image);
    appendSubBlocks(out, packCodes(codes), 255);
    out.push_back(0x3B);
    return out;
}

TEST(GifDecoder, DecodesEveryMinimumCodeSize) {
    for (uint32_t size = 2; size <= 8; ++size) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code size " << size << (interlaced ? " interlaced" : ""));
            GifImage image = plainImage(67, 45, size, size);
            image.interlaced = interlaced;
            DecodedImage decoded;
            ASSERT_EQ(decodeBytes(makeGif(fileWith(image)), decoded), gifDecoded);
            expectPicture(decoded, 67, 45, image.indices);
        }
    }
}

TEST(GifDecoder, CodesSpanSubBlocksOfAnySize) {
    for (size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{254}, size_t{255}}) {
        SCOPED_TRACE(blockSize);
        GifImage image = plainImage(40, 30, 5, 9);
        image.subBlockSize = blockSize;
        DecodedImage decoded;
        ASSERT_EQ(decodeBytes(makeGif(fileWith(image)), decoded), gifDecoded);
        expectPicture(decoded, 40, 30, image.indices);
    }
}

TEST(GifDecoder, FullTableGoesOnWithOrWithoutClearCode) {
    for (bool clearWhenFull : {true, false}) {
        for (bool clearFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "clear when full " << clearWhenFull << ", clear first " << clearFirst);
            GifImage image = plainImage(301, 207, 8, 4);
            image.lzw.clearWhenFull = clearWhenFull;
            image.lzw.clearFirst = clearFirst;
            const std::vector<GifCode> codes = encodeLzw(image.indices, 8, image.lzw);
            ASSERT_GT(codes.size(), 4096u);  // the table really fills
            DecodedImage decoded;
            ASSERT_EQ(decodeBytes(makeGif(fileWith(image)), decoded), gifDecoded);
            expectPicture(decoded, 301, 207, image.indices);
        }
    }
}

TEST(GifDecoder, CodeEqualToNextRepeatsPreviousStringAndItsFirstPixel) {
    // Minimum size 2: clear 4, end 5, first free 6. After "1", code 6 is the free code: 1 1.
    // Code 8, free again once 7 is made, is the string of 6 and its first pixel: 1 1 1.
    const std::vector<GifCode> codes = {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {8, 4}, {5, 4}};
    DecodedImage decoded;
    ASSERT_EQ(decodeBytes(gifWithCodes(8, 2, codes), decoded), gifDecoded);
    expectPicture(decoded, 8, 1, {1, 1, 1, 1, 1, 1, 1, 1});

    // The same case arising in an ordinary stream: long runs of one colour.
    GifImage runs;
    runs.width = 300;
    runs.height = 2;
    runs.minCodeSize = 2;
    runs.indices.assign(600, 3);
    DecodedImage decodedRuns;
    ASSERT_EQ(decodeBytes(makeGif(fileWith(runs)), decodedRuns), gifDecoded);
    expectPicture(decodedRuns, 300, 2, runs.indices);
}

TEST(GifDecoder, BadCodesFail) {
    struct Case {
        const char* name;
        std::vector<GifCode> codes;
        int32_t expected;
    };
    const Case cases[] = {
        {"next code as the very first code", {{6, 3}, {5, 3}}, gifNextWithoutPrevious},
        {"next code right after a clear code", {{4, 3}, {1, 3}, {4, 3}, {6, 3}, {5, 3}}, gifNextWithoutPrevious},
        {"code above next", {{4, 3}, {1, 3}, {7, 3}, {5, 3}}, gifCodeAboveNext},
        {"code above next after entries", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {9, 4}, {5, 4}}, gifCodeAboveNext},
        {"clear code alone then end", {{4, 3}, {5, 3}}, gifDecoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage decoded;
        EXPECT_EQ(decodeBytes(gifWithCodes(4, 2, c.codes), decoded), c.expected);
        if (c.expected != gifDecoded) {
            EXPECT_TRUE(decoded.pixels.empty());
        }
    }
}

TEST(GifDecoder, MinimumCodeSizeOutsideTwoToEightFails) {
    for (uint32_t size : {0u, 1u, 9u, 12u, 255u}) {
        SCOPED_TRACE(size);
        GifImage image = plainImage(4, 4, 2);
        GifFile file = fileWith(image);
        std::vector<uint8_t> out = gifHeader(file);
        image.minCodeSize = size;
        appendImageStart(out, image);
        appendSubBlocks(out, {0x00, 0x00}, 255);
        DecodedImage decoded;
        EXPECT_EQ(decodeBytes(out, decoded), gifBadCodeSize);
    }
}

TEST(GifDecoder, HeaderIsCheckedOnlyForSignatureAndLength) {
    const std::vector<uint8_t> good = makeGif(fileWith(plainImage(5, 3)));
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty file", [] { return std::vector<uint8_t>(); }, gifBadHeader},
        {"twelve bytes", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 12); }, gifBadHeader},
        {"other signature",
         [&] {
             auto b = good;
             b[2] = 'X';
             return b;
         },
         gifBadHeader},
        {"lower-case signature",
         [&] {
             auto b = good;
             b[0] = 'g';
             return b;
         },
         gifBadHeader},
        {"unknown version",
         [&] {
             auto b = good;
             b[3] = '9';
             b[4] = '9';
             b[5] = 'z';
             return b;
         },
         gifDecoded},
        {"thirteen bytes, nothing after", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 13); },
         gifTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage decoded;
        EXPECT_EQ(decodeBytes(c.bytes(), decoded), c.expected);
    }
}

TEST(GifDecoder, BothVersionsDecode) {
    for (const char* version : {"87a", "89a"}) {
        GifFile file = fileWith(plainImage(9, 7));
        file.version = version;
        DecodedImage decoded;
        ASSERT_EQ(decodeBytes(makeGif(file), decoded), gifDecoded) << version;
        expectPicture(decoded, 9, 7, file.images[0].indices);
    }
}

std::vector<uint8_t> extension(uint8_t label, std::vector<uint8_t> fixed, bool withSubBlocks) {
    std::vector<uint8_t> out = {0x21, label};
    out.insert(out.end(), fixed.begin(), fixed.end());
    if (withSubBlocks) {
        appendSubBlocks(out, std::vector<uint8_t>(300, 0x2C), 100);  // 0x2C inside must not start an image
    }
    return out;
}

TEST(GifDecoder, BlocksBeforeTheImageAreSkipped) {
    struct Case {
        const char* name;
        std::vector<uint8_t> blocks;
    };
    const std::vector<uint8_t> plainTextHeader = {12, 0, 0, 0, 0, 10, 0, 10, 0, 8, 8, 1, 0};
    const std::vector<uint8_t> applicationHeader = {11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const Case cases[] = {
        {"plain text", extension(0x01, plainTextHeader, true)},
        {"graphic control", extension(0xF9, {4, 0x01, 0x0A, 0x00, 0x2C, 0x00}, false)},
        {"comment", extension(0xFE, {}, true)},
        {"application", extension(0xFF, applicationHeader, true)},
        {"unknown label", extension(0x77, {}, true)},
        {"stray bytes and a trailer", {0x3B, 0x17, 0xFF, 0x3B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifFile file = fileWith(plainImage(6, 5));
        file.beforeImage = c.blocks;
        DecodedImage decoded;
        ASSERT_EQ(decodeBytes(makeGif(file), decoded), gifDecoded);
        expectPicture(decoded, 6, 5, file.images[0].indices);
    }
}

TEST(GifDecoder, CutsAndGapsFailWithTheirCodes) {
    GifFile file = fileWith(plainImage(20, 10, 4));
    file.globalTable = makeColourTable(16, 5);
    file.images[0].localTable = makeColourTable(8, 6);
    file.beforeImage = extension(0xFE, {}, true);
    const std::vector<uint8_t> whole = makeGif(file);
    const size_t globalEnd = 13 + 48;
    const size_t blocksEnd = globalEnd + file.beforeImage.size();
    const size_t descriptorEnd = blocksEnd + 10;
    const size_t localEnd = descriptorEnd + 24;
    const size_t codeSizeEnd = localEnd + 1;
    const size_t trailer = whole.size() - 1;
    auto cut = [&](size_t length) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)); };

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t expected;
    };
    std::vector<Case> cases = {
        {"inside the global table", cut(globalEnd - 1), gifTruncated},
        {"right after the global table", cut(globalEnd), gifNoBlock},
        {"inside an extension's label", cut(globalEnd + 1), gifNoBlock},
        {"inside an extension's sub-block", cut(globalEnd + 50), gifNoBlock},
        {"before the last terminator of an extension", cut(blocksEnd - 1), gifNoBlock},
        {"between blocks", cut(blocksEnd), gifNoBlock},
        {"inside the descriptor", cut(blocksEnd + 5), gifTruncated},
        {"inside the local table", cut(descriptorEnd + 10), gifTruncated},
        {"before the code size", cut(localEnd), gifBadCodeSize},
        {"before the first sub-block", cut(codeSizeEnd), gifTruncated},
        {"inside the first sub-block", cut(codeSizeEnd + 20), gifTruncated},
        {"inside the last sub-block", cut(trailer - 2), gifTruncated},
        {"the trailer missing", cut(trailer), gifDecoded},
    };
    // A zero byte where a block begins.
    std::vector<uint8_t> zeroBlock = cut(blocksEnd);
    zeroBlock.push_back(0x00);
    cases.push_back({"zero byte where a block begins", zeroBlock, gifNoBlock});
    // A file that holds no image at all.
    std::vector<uint8_t> noImage = cut(blocksEnd);
    noImage.push_back(0x3B);
    cases.push_back({"no image", noImage, gifNoBlock});
    // The data stops with a zero-size sub-block before the end code.
    GifImage image = plainImage(20, 10, 4);
    std::vector<GifCode> codes = encodeLzw(image.indices, 4, LzwOptions{});
    codes.pop_back();
    std::vector<uint8_t> noEnd = gifHeader(fileWith(image));
    appendImageStart(noEnd, image);
    appendSubBlocks(noEnd, packCodes(codes), 255);
    noEnd.push_back(0x3B);
    cases.push_back({"terminator without an end code", noEnd, gifTruncated});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage decoded;
        EXPECT_EQ(decodeBytes(c.bytes, decoded), c.expected);
        if (c.expected != gifDecoded) {
            EXPECT_TRUE(decoded.pixels.empty());
        }
    }
}

TEST(GifDecoder, InterlacedRowsFollowTheFourPasses) {
    struct Case {
        uint16_t height;
        std::vector<uint32_t> rowOrder;  // picture rows in the order the stream carries them
    };
    const Case cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {4, {0, 2, 1, 3}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The n-th row in the stream is filled with index n + 1.
        std::vector<uint8_t> stream;
        for (uint32_t n = 0; n < c.height; ++n) {
            stream.insert(stream.end(), 3, uint8_t(n + 1));
        }
        GifImage image;
        image.width = 3;
        image.height = c.height;
        image.interlaced = true;
        image.minCodeSize = 5;
        std::vector<uint8_t> out = gifHeader(fileWith(image));
        appendImageStart(out, image);
        appendSubBlocks(out, packCodes(encodeLzw(stream, 5, LzwOptions{})), 255);
        out.push_back(0x3B);

        std::vector<uint8_t> expected(size_t(c.height) * 3);
        for (uint32_t n = 0; n < c.height; ++n) {
            std::fill_n(expected.begin() + long(c.rowOrder[n] * 3), 3, uint8_t(n + 1));
        }
        DecodedImage decoded;
        ASSERT_EQ(decodeBytes(out, decoded), gifDecoded);
        expectPicture(decoded, 3, c.height, expected);
    }
}

TEST(GifDecoder, SurplusPixelsAreDroppedAndMissingRowsAreIndexZero) {
    for (uint16_t width : {uint16_t(5), uint16_t(70)}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (interlaced ? " interlaced" : ""));
            GifImage image;
            image.width = width;
            image.height = 4;
            image.interlaced = interlaced;
            image.minCodeSize = 3;
            // Repeated patterns, so that later strings are long copies of earlier ones.
            std::vector<uint8_t> picture(size_t(width) * 4);
            for (size_t i = 0; i < picture.size(); ++i) {
                picture[i] = uint8_t(1 + (i % 5 + i / 9) % 7);
            }
            // Too much data: two more rows than the picture has.
            std::vector<uint8_t> stream = interlaced ? interlacedOrder(picture, width, 4) : picture;
            stream.insert(stream.end(), size_t(width) * 2, 7);
            std::vector<uint8_t> out = gifHeader(fileWith(image));
            appendImageStart(out, image);
            appendSubBlocks(out, packCodes(encodeLzw(stream, 3, LzwOptions{})), 255);
            DecodedImage decoded;
            ASSERT_EQ(decodeBytes(out, decoded), gifDecoded);
            expectPicture(decoded, width, 4, picture);

            // Too little: one and a half rows; the half row is dropped and the rest is index 0.
            std::vector<uint8_t> shortStream(stream.begin(), stream.begin() + width + width / 2 + 1);
            std::vector<uint8_t> shortOut = gifHeader(fileWith(image));
            appendImageStart(shortOut, image);
            appendSubBlocks(shortOut, packCodes(encodeLzw(shortStream, 3, LzwOptions{})), 255);
            std::vector<uint8_t> expected(picture.size(), 0);
            std::copy_n(picture.begin(), width, expected.begin());  // row 0 comes first in both orders
            DecodedImage shortDecoded;
            ASSERT_EQ(decodeBytes(shortOut, shortDecoded), gifDecoded);
            expectPicture(shortDecoded, width, 4, expected);
        }
    }
}

TEST(GifDecoder, PaletteComesFromTheTableInForce) {
    const std::vector<PaletteColor> global = makeColourTable(64, 21);
    const std::vector<PaletteColor> local = makeColourTable(4, 22);
    struct Case {
        const char* name;
        bool withGlobal;
        bool withLocal;
    };
    const Case cases[] = {
        {"global", true, false},
        {"local over global", true, true},
        {"local only", false, true},
        {"no table", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifFile file = fileWith(plainImage(8, 8, 2));
        file.globalTable = c.withGlobal ? global : std::vector<PaletteColor>();
        if (c.withLocal) {
            file.images[0].localTable = local;
        }
        DecodedImage decoded;
        decoded.palette[200] = PaletteColor{1, 2, 3};  // left from an earlier picture
        ASSERT_EQ(decodeBytes(makeGif(file), decoded), gifDecoded);
        const std::vector<PaletteColor>& expected = c.withLocal    ? local
                                                    : c.withGlobal ? global
                                                                   : std::vector<PaletteColor>();
        for (size_t i = 0; i < 256; ++i) {
            const PaletteColor want = i < expected.size() ? expected[i] : PaletteColor{};
            ASSERT_EQ(decoded.palette[i].red, want.red) << i;
            ASSERT_EQ(decoded.palette[i].green, want.green) << i;
            ASSERT_EQ(decoded.palette[i].blue, want.blue) << i;
        }
    }
}

TEST(GifDecoder, AnimationShowsItsFirstFrameAtItsOwnSize) {
    GifFile file;
    file.screenWidth = 100;
    file.screenHeight = 80;
    file.globalTable = makeColourTable(16, 8);
    GifImage first = plainImage(30, 20, 4, 31);
    first.left = 12;
    first.top = 7;
    GifImage second = plainImage(100, 80, 4, 32);
    file.beforeImage = extension(0xFF, {11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, true);
    std::vector<uint8_t> control = extension(0xF9, {4, 0x04, 0x0A, 0x00, 0x00, 0x00}, false);
    file.beforeImage.insert(file.beforeImage.end(), control.begin(), control.end());
    file.images = {first, second};
    DecodedImage decoded;
    ASSERT_EQ(decodeBytes(makeGif(file), decoded), gifDecoded);
    expectPicture(decoded, 30, 20, first.indices);
}

TEST(GifDecoder, EmptyAndOversizedPicturesFailCleanly) {
    struct Case {
        const char* name;
        uint16_t width;
        uint16_t height;
        int32_t expected;
    };
    const Case cases[] = {
        {"no columns", 0, 5, gifCannotOpen},
        {"no rows", 5, 0, gifNoMemory},
        {"neither", 0, 0, gifCannotOpen},
        {"larger than memory allows", 65535, 65535, gifNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifImage image;
        image.width = c.width;
        image.height = c.height;
        image.minCodeSize = 2;
        // Data for a few pixels, so that a decoder that goes on would write them somewhere.
        image.indices.assign(16, 1);
        std::vector<uint8_t> out = gifHeader(fileWith(image));
        appendImageStart(out, image);
        appendSubBlocks(out, packCodes(encodeLzw(image.indices, 2, LzwOptions{})), 255);
        out.push_back(0x3B);
        DecodedImage decoded;
        EXPECT_EQ(decodeBytes(out, decoded), c.expected);
        EXPECT_TRUE(decoded.pixels.empty());
    }
}

TEST(GifDecoder, StreamLimitTurnsLargePicturesIntoNoMemory) {
    const std::vector<uint8_t> bytes = makeGif(fileWith(plainImage(64, 64)));
    const std::string path = writeTestFile("limit.gif", bytes);
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    DecodedImage decoded;
    EXPECT_EQ(decodeGifStream(file, decoded, 64 * 64 - 1), gifNoMemory);
    rewind(file);
    EXPECT_EQ(decodeGifStream(file, decoded, 64 * 64), gifDecoded);
    fclose(file);
    std::remove(path.c_str());
}

TEST(GifDecoder, MissingFileCannotBeOpened) {
    DecodedImage decoded;
    EXPECT_EQ(decodeGifFile("no-such-folder/no-such-picture.gif", decoded), gifCannotOpen);
}

}  // namespace
