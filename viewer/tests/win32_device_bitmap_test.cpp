#include <gtest/gtest.h>

#include <vector>

#include "device_bitmap.h"

namespace {

// A parent window with a static control standing in for the picture control.
class DeviceBitmapTest : public testing::Test {
protected:
    void SetUp() override {
        parent =
            CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
        control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 30, 40, 45, 45, parent, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(parent && control);
        dc = GetDC(control);
        HDC screen = GetDC(nullptr);
        displayDepth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
        emptyClipboard();
    }
    void TearDown() override {
        if (dc) ReleaseDC(control, dc);
        if (parent) DestroyWindow(parent);
    }

    void emptyClipboard() {
        ASSERT_TRUE(OpenClipboard(parent));
        EmptyClipboard();
        CloseClipboard();
    }

    // The entries of the palette left on the clipboard; empty when there is none.
    std::vector<PALETTEENTRY> clipboardPalette() {
        std::vector<PALETTEENTRY> entries;
        if (!OpenClipboard(parent)) return entries;
        if (HPALETTE palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE))) {
            entries.resize(GetPaletteEntries(palette, 0, 0, nullptr));
            GetPaletteEntries(palette, 0, UINT(entries.size()), entries.data());
        }
        CloseClipboard();
        return entries;
    }

    COLORREF pixelOf(HBITMAP bitmap, int x, int y) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const COLORREF colour = GetPixel(memory, x, y);
        SelectObject(memory, previous);
        DeleteDC(memory);
        return colour;
    }

    HWND parent = nullptr;
    HWND control = nullptr;
    HDC dc = nullptr;
    int displayDepth = 0;
};

// 2 x 2: black and pure red on top, pure green and pure blue below.
DecodedImage fourColours() {
    DecodedImage image;
    image.width = 2;
    image.height = 2;
    image.bitsPerPixel = 24;
    image.rowStride = 8;
    image.pixels = {0, 255, 0, 255, 0, 0,   0, 0,   // bottom row: green, blue (blue, green, red bytes)
                    0, 0,   0, 0,   0, 255, 0, 0};  // top row: black, red
    return image;
}

// 3 x 2: palette indices 0, 1, 2 on top and 3, 4, 5 below, six distinct colours.
DecodedImage paletteIndices() {
    DecodedImage image;
    image.width = 3;
    image.height = 2;
    image.bitsPerPixel = 8;
    image.rowStride = 4;
    image.pixels = {3, 4, 5, 0, 0, 1, 2, 0};  // bottom row first
    const PaletteColor colours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                     {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
    for (int index = 0; index < 6; ++index) image.palette[index] = colours[index];
    return image;
}

TEST_F(DeviceBitmapTest, TrueColourPictureOnTrueColourDisplayMakesNoPalette) {
    if (displayDepth <= 8) GTEST_SKIP() << "palette display";
    DecodedImage image = fourColours();
    int code = 1;
    HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(pixelOf(bitmap, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(pixelOf(bitmap, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixelOf(bitmap, 0, 1), RGB(0, 255, 0));
    EXPECT_EQ(pixelOf(bitmap, 1, 1), RGB(0, 0, 255));
    EXPECT_TRUE(clipboardPalette().empty());
    DeleteObject(bitmap);
}

TEST_F(DeviceBitmapTest, PalettePictureLeavesItsPaletteOnTheClipboard) {
    DecodedImage image = paletteIndices();
    int code = 1;
    HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code);
    ASSERT_NE(bitmap, nullptr);
    const std::vector<PALETTEENTRY> entries = clipboardPalette();
    ASSERT_EQ(entries.size(), 256u);
    for (int index = 0; index < 256; ++index) {
        EXPECT_EQ(entries[index].peRed, image.palette[index].red) << index;
        EXPECT_EQ(entries[index].peGreen, image.palette[index].green) << index;
        EXPECT_EQ(entries[index].peBlue, image.palette[index].blue) << index;
    }
    if (displayDepth > 8) {
        EXPECT_EQ(pixelOf(bitmap, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(pixelOf(bitmap, 2, 0), RGB(0, 0, 255));
        EXPECT_EQ(pixelOf(bitmap, 1, 1), RGB(0, 255, 255));
    }
    DeleteObject(bitmap);
}

TEST_F(DeviceBitmapTest, PictureControlGoesToTheTopLeftWithThePictureSize) {
    DecodedImage image = paletteIndices();
    int code = 0;
    HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code);
    ASSERT_NE(bitmap, nullptr);
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 2);
    DeleteObject(bitmap);
}

TEST_F(DeviceBitmapTest, TrueColourPictureOnPaletteDisplayIsReduced) {
    if (displayDepth > 8) GTEST_SKIP() << "needs a display of 8 bits per pixel or fewer";
    DecodedImage image = fourColours();
    int code = 1;
    HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    const std::vector<PALETTEENTRY> entries = clipboardPalette();
    ASSERT_EQ(entries.size(), 4u);
    const int expected[4][3] = {{0, 0, 240}, {0, 0, 0}, {0, 240, 0}, {240, 0, 0}};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(entries[index].peRed, expected[index][0]) << index;
        EXPECT_EQ(entries[index].peGreen, expected[index][1]) << index;
        EXPECT_EQ(entries[index].peBlue, expected[index][2]) << index;
        EXPECT_EQ(image.palette[index].red, expected[index][0]) << index;
    }
    DeleteObject(bitmap);
}

// Every pixel different from its neighbours, so that each kept or dropped line shows.
DecodedImage noisyPicture(int width, int height, uint16_t bitsPerPixel) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.rowStride = ((uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
    image.pixels.resize(size_t(image.rowStride) * size_t(height));
    for (size_t at = 0; at < image.pixels.size(); ++at) image.pixels[at] = uint8_t(at * 2654435761u >> 11);
    for (int index = 0; index < 256; ++index) {
        image.palette[index] = {uint8_t(index * 37), uint8_t(255 - index), uint8_t(index * 11)};
    }
    return image;
}

// The bitmap's pixels as 0x00RRGGBB words, top row first.
std::vector<uint32_t> wordsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    GetDIBits(dc, bitmap, 0, UINT(height), words.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& word : words) word &= 0xFFFFFF;
    return words;
}

// The full-size bitmap shrunk the way the viewer has always shrunk it.
HBITMAP stretchedCopy(HDC dc, HBITMAP full, int width, int height, int fitWidth, int fitHeight) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previousSource = SelectObject(source, full);
    HBITMAP scaled = CreateCompatibleBitmap(source, fitWidth, fitHeight);
    HDC target = CreateCompatibleDC(source);
    HGDIOBJ previousTarget = SelectObject(target, scaled);
    SetStretchBltMode(source, COLORONCOLOR);
    SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, 0, 0, fitWidth, fitHeight, source, 0, 0, width, height, SRCCOPY);
    SelectObject(target, previousTarget);
    SelectObject(source, previousSource);
    DeleteDC(target);
    DeleteDC(source);
    return scaled;
}

TEST_F(DeviceBitmapTest, PictureLargerThanTheRoomComesShrunkOnEveryDisplay) {
    const ScreenRoom room{640, 480, 4, 6};
    const struct {
        const char* name;
        int width, height;
        uint16_t bitsPerPixel;
        int fitWidth, fitHeight;
    } cases[] = {
        {"24-bit, wide", 1931, 857, 24, 636, 282},
        {"24-bit, tall", 333, 2001, 24, 78, 474},
        {"8-bit", 1500, 1499, 8, 474, 474},
        {"24-bit, fits", 300, 200, 24, 300, 200},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DecodedImage image = noisyPicture(test.width, test.height, test.bitsPerPixel);
        int code = 1;
        HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code, &room);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(code, 0);
        BITMAP size{};
        GetObject(bitmap, sizeof size, &size);
        if (displayDepth <= 8) {
            // Shrunk before the colours are reduced: the palette on the clipboard is what is shown.
            EXPECT_EQ(size.bmWidth, test.fitWidth);
            EXPECT_EQ(size.bmHeight, test.fitHeight);
            EXPECT_FALSE(clipboardPalette().empty());
        } else {
            ASSERT_EQ(size.bmWidth, test.fitWidth);
            ASSERT_EQ(size.bmHeight, test.fitHeight);
            DecodedImage again = noisyPicture(test.width, test.height, test.bitsPerPixel);
            HBITMAP full = createDeviceBitmap(again, dc, control, &code);
            ASSERT_NE(full, nullptr);
            HBITMAP stretched = stretchedCopy(dc, full, test.width, test.height, test.fitWidth, test.fitHeight);
            EXPECT_EQ(wordsOf(dc, bitmap, test.fitWidth, test.fitHeight),
                      wordsOf(dc, stretched, test.fitWidth, test.fitHeight));
            DeleteObject(stretched);
            DeleteObject(full);
        }
        DeleteObject(bitmap);
    }
}

// 1280 x 2 shown 640 x 1 keeps the odd columns of the top row, all blue; the rest is red. The
// colours are reduced from what is shown, so red has no place in the palette.
TEST_F(DeviceBitmapTest, PaletteDisplayReducesTheColoursOfTheShrunkPicture) {
    if (displayDepth > 8) GTEST_SKIP() << "needs a display of 8 bits per pixel or fewer";
    DecodedImage image;
    image.width = 1280;
    image.height = 2;
    image.bitsPerPixel = 24;
    image.rowStride = 3840;
    image.pixels.resize(7680);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 1280; ++column) {
            uint8_t* pixel = &image.pixels[size_t(row) * 3840 + size_t(column) * 3];
            const bool blue = row == 1 && column % 2 == 1;
            pixel[0] = blue ? 255 : 0;
            pixel[2] = blue ? 0 : 255;
        }
    }
    const ScreenRoom room{640, 480, 0, 0};
    int code = 1;
    HBITMAP bitmap = createDeviceBitmap(image, dc, control, &code, &room);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    BITMAP size{};
    GetObject(bitmap, sizeof size, &size);
    EXPECT_EQ(size.bmWidth, 640);
    EXPECT_EQ(size.bmHeight, 1);
    const std::vector<PALETTEENTRY> entries = clipboardPalette();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].peRed, 0);
    EXPECT_EQ(entries[0].peBlue, 240);
    EXPECT_EQ(image.palette[0].blue, 240);
    DeleteObject(bitmap);
}

TEST_F(DeviceBitmapTest, PixelBlockShorterThanTheHeaderSaysIsRefused) {
    const struct {
        const char* name;
        void (*damage)(DecodedImage&);
    } cases[] = {
        {"block one byte short", [](DecodedImage& image) { image.pixels.resize(7); }},
        {"taller than the block", [](DecodedImage& image) { image.height = 1000; }},
        {"no columns", [](DecodedImage& image) { image.width = 0; }},
        {"no rows", [](DecodedImage& image) { image.height = 0; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DecodedImage image = fourColours();
        test.damage(image);
        int code = 0;
        EXPECT_EQ(createDeviceBitmap(image, dc, control, &code), nullptr);
        EXPECT_EQ(code, DeviceBitmapNotCreated);
    }
}

}  // namespace
