// The decoder against giflib on the same files: indices and palettes must agree.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gif_decoder.h"
#include "gif_test_writer.h"

namespace {

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

int readMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t available = input->bytes->size() - input->position;
    const size_t count = std::min(size_t(length), available);
    memcpy(out, input->bytes->data() + input->position, count);
    input->position += count;
    return int(count);
}

struct Reference {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;       // top row first
    std::vector<PaletteColor> palette;  // the table in force for the first image
};

Reference referenceDecode(const std::vector<uint8_t>& bytes) {
    Reference reference;
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, readMemory, &error);
    if (gif == nullptr) {
        return reference;
    }
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        reference.ok = true;
        reference.width = image.ImageDesc.Width;
        reference.height = image.ImageDesc.Height;
        reference.indices.assign(image.RasterBits, image.RasterBits + size_t(reference.width) * reference.height);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
            reference.palette.push_back(PaletteColor{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        }
    }
    DGifCloseFile(gif, &error);
    return reference;
}

void expectSameAsReference(const std::vector<uint8_t>& bytes) {
    const Reference reference = referenceDecode(bytes);
    ASSERT_TRUE(reference.ok);
    const std::string path = writeTestFile("reference.gif", bytes);
    DecodedImage image;
    ASSERT_EQ(decodeGifFile(path.c_str(), image), gifDecoded);
    std::remove(path.c_str());
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* row = image.pixels.data() + size_t(reference.height - 1 - y) * image.rowStride;
        ASSERT_EQ(0, memcmp(row, reference.indices.data() + size_t(y) * reference.width, size_t(reference.width)))
            << "row " << y;
    }
    for (size_t i = 0; i < 256; ++i) {
        const PaletteColor want = i < reference.palette.size() ? reference.palette[i] : PaletteColor{};
        ASSERT_EQ(image.palette[i].red, want.red) << i;
        ASSERT_EQ(image.palette[i].green, want.green) << i;
        ASSERT_EQ(image.palette[i].blue, want.blue) << i;
    }
}

TEST(GifReference, GeneratedCorpusMatchesGiflib) {
    struct Size {
        uint16_t width;
        uint16_t height;
    };
    const Size sizes[] = {{1, 1}, {3, 4}, {7, 5}, {64, 33}, {317, 203}};
    uint32_t seed = 100;
    for (uint32_t codeSize = 2; codeSize <= 8; ++codeSize) {
        for (const Size& size : sizes) {
            for (int variant = 0; variant < 4; ++variant) {
                SCOPED_TRACE(testing::Message() << "code size " << codeSize << ", " << size.width << "x" << size.height
                                                << ", variant " << variant);
                GifImage image;
                image.width = size.width;
                image.height = size.height;
                image.minCodeSize = codeSize;
                image.interlaced = (variant & 1) != 0;
                image.indices = makeIndices(size.width, size.height, 1u << codeSize, ++seed);
                image.lzw.clearWhenFull = variant != 3;
                image.subBlockSize = variant == 2 ? 7 : 255;
                GifFile file;
                file.version = variant == 0 ? "87a" : "89a";
                file.screenWidth = uint16_t(size.width + 5);
                file.screenHeight = size.height;
                const std::vector<PaletteColor> table = makeColourTable(size_t{1} << codeSize, seed);
                if (variant == 1) {
                    image.localTable = table;
                    file.globalTable = makeColourTable(256, seed + 1);
                } else {
                    file.globalTable = table;
                }
                file.images.push_back(image);
                expectSameAsReference(makeGif(file));
            }
        }
    }
}

TEST(GifReference, FilesMadeByAnotherEncoderMatchGiflib) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VIEWER_GIF_SEEDS)) {
        SCOPED_TRACE(entry.path().string());
        FILE* file = fopen(entry.path().string().c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> bytes(size_t(std::filesystem::file_size(entry.path())));
        ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        fclose(file);
        expectSameAsReference(bytes);
        ++files;
    }
    EXPECT_GE(files, 5);
}

}  // namespace
