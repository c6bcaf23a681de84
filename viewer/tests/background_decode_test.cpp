// Decoding for later: the same pictures as the loaders make, the JPEG messages kept in order
// instead of shown, and a cancel flag that stops the decoders without a message.
#include "background_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gif_decoder.h"
#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"

namespace {

struct Kept {
    DecoderMessageKind kind;
    std::string text;
};

TEST(BackgroundDecode, MakesTheLoadersPictureAndKeepsTheirMessagesInOrder) {
    const std::vector<uint8_t> jpeg = makeJpeg({40, 30, JpegKind::colour420});
    const std::vector<uint8_t> gif = makeGif(singlePictureGif(33, 17, 16, 5));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PictureKind kind;
        bool cancelled;
        bool decoded;
        int32_t width;
        std::vector<Kept> messages;
    };
    const Case cases[] = {
        {"a JPEG", jpeg, PictureKind::Jpeg, false, true, 40, {}},
        {"a JPEG turned a quarter",
         withApp1Segment(jpeg, exifOrientationSegment(6, false)),
         PictureKind::Jpeg,
         false,
         true,
         30,
         {}},
        {"a cut JPEG",
         std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)),
         PictureKind::Jpeg,
         false,
         true,
         40,
         {{DecoderMessageKind::warning, "Premature end of JPEG file"}}},
        {"a PNG named .jpg",
         pngFileStart(),
         PictureKind::Jpeg,
         false,
         false,
         0,
         {{DecoderMessageKind::fatalError, "Not a JPEG file: starts with 0x89 0x50"}}},
        {"a cut JPEG ending in a fatal error",
         std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30),
         PictureKind::Jpeg,
         false,
         false,
         0,
         {{DecoderMessageKind::warning, "Premature end of JPEG file"},
          {DecoderMessageKind::fatalError, "JPEG datastream contains no image"}}},
        {"a JPEG too large for memory",
         withFrameSize(jpeg, 65000, 65000),
         PictureKind::Jpeg,
         false,
         false,
         0,
         {{DecoderMessageKind::outOfMemory, ""}}},
        {"a progressive JPEG claiming 20000 x 20000 is refused before its scans are read",
         withFrameSize(makeJpeg({64, 48, JpegKind::progressive}), 20000, 20000),
         PictureKind::Jpeg,
         false,
         false,
         0,
         {{DecoderMessageKind::outOfMemory, ""}}},
        {"a GIF", gif, PictureKind::Gif, false, true, 33, {}},
        {"a BMP is not decoded here", {'B', 'M'}, PictureKind::Bmp, false, false, 0, {}},
        {"a JPEG no longer wanted", jpeg, PictureKind::Jpeg, true, false, 0, {}},
        {"a progressive JPEG no longer wanted",
         makeJpeg({64, 48, JpegKind::progressive}),
         PictureKind::Jpeg,
         true,
         false,
         0,
         {}},
        {"a GIF no longer wanted", gif, PictureKind::Gif, true, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestFile("ahead.bin", c.bytes);
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const std::atomic<bool> cancel{c.cancelled};
        DecodedPicture picture;
        decodePictureStream(file, c.kind, cancel, picture);
        std::fclose(file);
        EXPECT_EQ(picture.decoded, c.decoded);
        const bool outOfMemory = !c.messages.empty() && c.messages.back().kind == DecoderMessageKind::outOfMemory;
        EXPECT_EQ(picture.outOfMemory, outOfMemory);
        if (c.decoded) {
            EXPECT_EQ(picture.image.width, c.width);
        } else {
            EXPECT_TRUE(picture.image.pixels.empty());
        }
        ASSERT_EQ(picture.messageCount, c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(picture.messages[i].kind, c.messages[i].kind);
            EXPECT_EQ(std::string(picture.messages[i].text), c.messages[i].text);
        }
        std::remove(path.c_str());
    }
}

TEST(BackgroundDecode, AFileThatCannotBeOpenedIsToldForAJpegOnly) {
    const struct {
        const char* path;
        size_t messages;
    } cases[] = {{"D:\\p\\a.JPG", 1}, {"D:\\p\\a.jpeg", 1}, {"D:\\p\\a.gif", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DecodedPicture picture;
        picture.path = widened(c.path);
        picture.decoded = true;  // left from an earlier decode
        keepCannotOpen(picture);
        EXPECT_FALSE(picture.decoded);
        ASSERT_EQ(picture.messageCount, c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(picture.messages[0].kind, DecoderMessageKind::cannotOpen);
        }
    }
}

// The flag only ever stops a decode: a decode that is let run gives the picture the window's
// thread would have made, byte for byte.
TEST(BackgroundDecode, PixelsEqualTheDecodersOwn) {
    const struct {
        std::vector<uint8_t> bytes;
        PictureKind kind;
    } cases[] = {
        {withApp1Segment(makeJpeg({37, 21, JpegKind::progressive}), exifOrientationSegment(7, true)),
         PictureKind::Jpeg},
        {makeGif(singlePictureGif(50, 41, 256, 9, true)), PictureKind::Gif},
    };
    for (const auto& c : cases) {
        const std::string path = writeTestFile("ahead.bin", c.bytes);
        DecodedImage direct;
        if (c.kind == PictureKind::Jpeg) {
            ASSERT_EQ(decodeJpegFile(path.c_str(), direct, JpegMessages{}), JpegResult::decoded);
        } else {
            ASSERT_EQ(decodeGifFile(path.c_str(), direct), gifDecoded);
        }
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const std::atomic<bool> cancel{false};
        DecodedPicture picture;
        decodePictureStream(file, c.kind, cancel, picture);
        std::fclose(file);
        ASSERT_TRUE(picture.decoded);
        EXPECT_EQ(picture.image.width, direct.width);
        EXPECT_EQ(picture.image.height, direct.height);
        EXPECT_TRUE(picture.image.pixels == direct.pixels);
        std::remove(path.c_str());
    }
}

}  // namespace
