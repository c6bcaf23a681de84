#include <gtest/gtest.h>

#include "device_bitmap.h"

namespace {

// A parent window with a static control standing in for the picture control.
class DeviceBitmapTest : public testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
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
    image.pixels = {0, 255, 0, 255, 0, 0, 0, 0,    // bottom row: green, blue (blue, green, red bytes)
                    0, 0, 0, 0, 0, 255, 0, 0};     // top row: black, red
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
    const PaletteColor colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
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
