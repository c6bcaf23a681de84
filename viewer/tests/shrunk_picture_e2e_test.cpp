// Pictures larger and smaller than the screen, shown by the viewer, against what a full-size
// device bitmap stretched in COLORONCOLOR mode gives on the same display: the way the viewer
// has always scaled, computed here in the test from the same decoders.
#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "gif_decoder.h"
#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"
#include "picture_fit.h"
#include "resource.h"

namespace {

using namespace e2e;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

HBITMAP fullDeviceBitmap(HDC screen, const DecodedImage& image) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), image.width, image.height, 1, image.bitsPerPixel, BI_RGB, 0, 0, 0, 0, 0};
    for (int index = 0; index < 256; ++index) {
        info.colours[index] = {image.palette[index].blue, image.palette[index].green, image.palette[index].red, 0};
    }
    return CreateDIBitmap(screen, &info.header, CBM_INIT, image.pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS);
}

// The bitmap stretched to width x height (when it differs) and read back top row first.
bool expectedCapture(HBITMAP picture, int width, int height, Capture& capture) {
    HDC screen = GetDC(nullptr);
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    HBITMAP shown = picture;
    if (size.bmWidth != width || size.bmHeight != height) {
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ previousSource = SelectObject(source, picture);
        shown = CreateCompatibleBitmap(source, width, height);
        HDC target = CreateCompatibleDC(source);
        HGDIOBJ previousTarget = SelectObject(target, shown);
        SetStretchBltMode(source, COLORONCOLOR);
        SetStretchBltMode(target, COLORONCOLOR);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SelectObject(target, previousTarget);
        SelectObject(source, previousSource);
        DeleteDC(target);
        DeleteDC(source);
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    capture.width = width;
    capture.height = height;
    capture.pixels.assign(size_t(width) * size_t(height), 0);
    const int lines = GetDIBits(screen, shown, 0, UINT(height), capture.pixels.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& pixel : capture.pixels) pixel &= 0xFFFFFF;
    if (shown != picture) DeleteObject(shown);
    ReleaseDC(nullptr, screen);
    return lines == height;
}

struct Case {
    const char* name;
    std::wstring file;
    std::vector<uint8_t> bytes;
    // The picture as the viewer makes its full-size bitmap; null when it could not.
    std::function<HBITMAP(HDC screen, const std::string& path)> fullBitmap;
};

HBITMAP decodedGif(HDC screen, const std::string& path) {
    DecodedImage image;
    return decodeGifFile(path.c_str(), image) == gifDecoded ? fullDeviceBitmap(screen, image) : nullptr;
}

HBITMAP decodedJpeg(HDC screen, const std::string& path) {
    DecodedImage image;
    return decodeJpegFile(path.c_str(), image, JpegMessages{}) == JpegResult::decoded ? fullDeviceBitmap(screen, image)
                                                                                       : nullptr;
}

HBITMAP loadedBmp(HDC, const std::string& path) {
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

std::vector<uint8_t> gifOf(uint16_t width, uint16_t height, bool interlaced, uint32_t seed) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.interlaced = interlaced;
    image.indices = makeIndices(width, height, 256, seed);
    GifFile file;
    file.screenWidth = width;
    file.screenHeight = height;
    file.globalTable = makeColourTable(256, seed + 1);
    file.images.push_back(image);
    return makeGif(file);
}

std::vector<uint8_t> bmpOf(int width, int height) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> file(54 + size_t(stride) * size_t(height));
    const uint32_t header[] = {uint32_t(file.size()), 0, 54, 40, uint32_t(width), uint32_t(height)};
    file[0] = 'B';
    file[1] = 'M';
    memcpy(&file[2], header, sizeof header);
    file[26] = 1;
    file[28] = 24;
    for (size_t at = 54; at < file.size(); ++at) file[at] = uint8_t(at * 2654435761u >> 13);
    return file;
}

TEST(OvelaShrunkPictures, ShownAsAFullSizeBitmapStretchedWouldShowThem) {
    Case cases[] = {
        {"large JPEG 4:2:0", L"large.jpg", makeJpeg({2500, 1700, JpegKind::colour420, 90}), decodedJpeg},
        {"large greyscale JPEG", L"grey.jpg", makeJpeg({1900, 2300, JpegKind::grey, 85}), decodedJpeg},
        {"wide JPEG", L"wide.jpg", makeJpeg({5462, 300, JpegKind::colour444, 90}), decodedJpeg},
        {"small JPEG", L"small.jpg", makeJpeg({300, 200, JpegKind::colour420, 90}), decodedJpeg},
        {"large GIF", L"large.gif", gifOf(2000, 1500, false, 7), decodedGif},
        {"large interlaced GIF", L"interlaced.gif", gifOf(1200, 1900, true, 9), decodedGif},
        {"small GIF", L"small.gif", gifOf(97, 61, false, 11), decodedGif},
        {"large BMP", L"large.bmp", bmpOf(1500, 1100), loadedBmp},
        {"small BMP", L"small.bmp", bmpOf(301, 199), loadedBmp},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.file(c.file);
        ASSERT_TRUE(writeFileBytes(path, c.bytes.data(), c.bytes.size()));

        Process ovela;
        ASSERT_TRUE(startProgram(ovela, commandLineFor(L"ovela.exe", L"\"" + path + L"\"")));
        const HWND window = waitForWindow(ovela.processId, {L"#32770", L"Ovela"}, 20000);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(controlById(window, IDC_PICTURE)) != FALSE; }));

        HDC screen = GetDC(nullptr);
        HBITMAP full = c.fullBitmap(screen, narrow(path));
        ReleaseDC(nullptr, screen);
        ASSERT_NE(full, nullptr);
        BITMAP natural{};
        GetObjectW(full, sizeof natural, &natural);
        RECT windowRect;
        RECT clientRect;
        GetWindowRect(window, &windowRect);
        GetClientRect(window, &clientRect);
        const PictureFit fit = fitPicture(natural.bmWidth, natural.bmHeight, GetSystemMetrics(SM_CXSCREEN),
                                          GetSystemMetrics(SM_CYSCREEN),
                                          (windowRect.right - windowRect.left) - clientRect.right,
                                          (windowRect.bottom - windowRect.top) - clientRect.bottom);
        Capture expected;
        const bool made = expectedCapture(full, fit.width, fit.height, expected);
        DeleteObject(full);
        ASSERT_TRUE(made);

        Capture shown;
        const bool same =
            waitUntil([&] { return captureClient(window, shown) && countDifferentPixels(shown, expected) == 0; });
        EXPECT_TRUE(same) << countDifferentPixels(shown, expected) << " pixels differ; shown " << shown.width << " x "
                          << shown.height << ", expected " << expected.width << " x " << expected.height;
        if (!same) {
            saveBmp(shown, L"ovela-shrunk-shown.bmp");
            saveBmp(expected, L"ovela-shrunk-expected.bmp");
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(waitForExit(ovela, 10000).has_value());
    }
}

}  // namespace
