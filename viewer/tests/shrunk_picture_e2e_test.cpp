// Pictures larger and smaller than the screen, shown by the viewer, against what a full-size
// device bitmap stretched in COLORONCOLOR mode gives on the same display: the way the viewer
// has always scaled, computed here in the test from the same decoders.
#include "e2e_driver.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "bmp_test_writer.h"
#include "gif_decoder.h"
#include "gif_test_writer.h"
#include "jpeg_decoder.h"
#include "jpeg_test_writer.h"
#include "picture_fit.h"
#include "resource.h"

namespace {

using namespace e2e;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string bytesOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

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
    std::string bytes;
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

TEST(OvelaShrunkPictures, ShownAsAFullSizeBitmapStretchedWouldShowThem) {
    Case cases[] = {
        {"large JPEG 4:2:0", L"large.jpg", bytesOf(makeJpeg({2500, 1700, JpegKind::colour420, 90})), decodedJpeg},
        {"large greyscale JPEG", L"grey.jpg", bytesOf(makeJpeg({1900, 2300, JpegKind::grey, 85})), decodedJpeg},
        {"wide JPEG", L"wide.jpg", bytesOf(makeJpeg({5462, 300, JpegKind::colour444, 90})), decodedJpeg},
        {"small JPEG", L"small.jpg", bytesOf(makeJpeg({300, 200, JpegKind::colour420, 90})), decodedJpeg},
        {"large GIF", L"large.gif", bytesOf(makeGif(singlePictureGif(2000, 1500, 256, 7))), decodedGif},
        {"large interlaced GIF", L"interlaced.gif", bytesOf(makeGif(singlePictureGif(1200, 1900, 200, 9, true))),
         decodedGif},
        {"small GIF", L"small.gif", bytesOf(makeGif(singlePictureGif(97, 61, 64, 11))), decodedGif},
        {"large BMP", L"large.bmp", bmpFile(1500, 1100, noisyPixel), loadedBmp},
        {"small BMP", L"small.bmp", bmpFile(301, 199, noisyPixel), loadedBmp},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.file(c.file);
        ASSERT_TRUE(writeFileBytes(path, c.bytes));

        Process ovela;
        ASSERT_TRUE(startProgram(ovela, commandLineFor(L"ovela.exe", L"\"" + path + L"\"")));
        const HWND window = waitForWindow(ovela.processId, {L"#32770", L"Ovela"});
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
        const PictureFit fit =
            fitPicture(natural.bmWidth, natural.bmHeight, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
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
        EXPECT_TRUE(waitForExit(ovela).has_value());
    }
}

// A 35-byte GIF declaring 20000 x 20000 pixels, one pixel coded and then the end code: too large
// for a full-size device bitmap, shown at its fitted size all the same, every pixel colour 0.
TEST(OvelaShrunkPictures, PictureTooLargeForAFullSizeBitmapIsShownFitted) {
    const unsigned char huge[] = {'G',  'I', 'F',  '8',  '9', 'a',  0x20, 0x4E, 0x20, 0x4E,
                                  0x80, 0,   0,                                           // screen, 2-colour table
                                  200,  30,  60,   0,    0,   0,                          // the table
                                  0x2C, 0,   0,    0,    0,   0x20, 0x4E, 0x20, 0x4E, 0,  // the image, 20000 x 20000
                                  2,    2,   0x44, 0x01, 0,   0x3B};                      // clear, 0, end; trailer
    static_assert(sizeof huge == 35);
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::wstring path = folder.file(L"huge.gif");
    ASSERT_TRUE(writeFileBytes(path, huge, sizeof huge));

    Process ovela;
    ASSERT_TRUE(startProgram(ovela, commandLineFor(L"ovela.exe", L"\"" + path + L"\"")));
    const HWND window = waitForWindow(ovela.processId, {L"#32770", L"Ovela"}, 60000);
    ASSERT_NE(window, nullptr);
    const PictureFit fit = fitPicture(20000, 20000, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0);
    Capture expected;
    expected.width = fit.width;
    expected.height = fit.height;
    expected.pixels.assign(size_t(fit.width) * size_t(fit.height), rgb(200, 30, 60));
    Capture shown;
    EXPECT_TRUE(waitUntil([&] { return captureClient(window, shown) && countDifferentPixels(shown, expected) == 0; }))
        << "shown " << shown.width << " x " << shown.height << ", expected " << fit.width << " x " << fit.height;
    EXPECT_TRUE(IsWindowVisible(controlById(window, IDC_PICTURE)));

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ASSERT_TRUE(GetProcessMemoryInfo(ovela.handle.get(), &memory, sizeof memory));
    const double peakMiB = double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
    std::printf("20000 x 20000 GIF shown at %d x %d, peak working set %.1f MiB\n", fit.width, fit.height, peakMiB);
    testing::Test::RecordProperty("peakWorkingSetKiB", std::to_string(memory.PeakWorkingSetSize / 1024));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitForExit(ovela).has_value());
}

}  // namespace
