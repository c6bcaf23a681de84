#include <cstdlib>
#include <memory>
#include <vector>

#include "bgrx_pixels.h"
#include "device_bitmap.h"
#include "median_cut.h"

namespace {

struct PictureInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Colour depth of the context; 16 bits and more count as true colour.
int contextDepth(HDC dc) {
    const int depth = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    return depth >= 16 ? 24 : depth;
}

struct LocalBlock {
    void operator()(void* block) const { LocalFree(block); }
};

HBITMAP fail(int* failureCode, int code) {
    if (failureCode) *failureCode = code;
    return nullptr;
}

// Which source line each target line keeps when the platform shrinks `sourceLength` lines to
// `targetLength` in COLORONCOLOR mode, which deletes whole lines: a one-line probe whose pixels
// hold their own index, stretched and read back. Empty if the platform refuses.
std::vector<int32_t> keptLines(HDC dc, int sourceLength, int targetLength, bool columns) {
    std::vector<uint32_t> probe(static_cast<size_t>(sourceLength));
    for (int index = 0; index < sourceLength; ++index) probe[size_t(index)] = uint32_t(index);
    BITMAPINFO source{};
    source.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    source.bmiHeader.biWidth = columns ? sourceLength : 1;
    source.bmiHeader.biHeight = columns ? 1 : sourceLength;
    source.bmiHeader.biPlanes = 1;
    source.bmiHeader.biBitCount = 32;
    source.bmiHeader.biCompression = BI_RGB;
    BITMAPINFO target = source;
    target.bmiHeader.biWidth = columns ? targetLength : 1;
    target.bmiHeader.biHeight = columns ? 1 : targetLength;
    void* targetBits = nullptr;
    HBITMAP targetBitmap = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    if (!targetBitmap) return {};
    HDC targetDc = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(targetDc, targetBitmap);
    SetStretchBltMode(targetDc, COLORONCOLOR);
    const int lines = StretchDIBits(targetDc, 0, 0, target.bmiHeader.biWidth, target.bmiHeader.biHeight, 0, 0,
                                    source.bmiHeader.biWidth, source.bmiHeader.biHeight, probe.data(), &source,
                                    DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
    std::vector<int32_t> kept;
    if (lines != 0 && lines != int(GDI_ERROR)) {
        const auto* words = static_cast<const uint32_t*>(targetBits);
        kept.assign(words, words + targetLength);
    }
    SelectObject(targetDc, previous);
    DeleteDC(targetDc);
    DeleteObject(targetBitmap);
    return kept;
}

// The picture shrunk to `fit` as the platform's COLORONCOLOR stretch of a full-size device
// bitmap gives it, pixel for pixel, without that bitmap: the kept rows and columns are measured
// once, and only those pixels are converted. Only for true-colour contexts, where every pixel
// converts on its own. Null when the platform refuses or the memory cannot be had.
HBITMAP shrunkDeviceBitmap(const DecodedImage& image, const BITMAPINFOHEADER& header, HDC dc, const PictureFit& fit) {
    const std::vector<int32_t> columns = keptLines(dc, image.width, fit.width, true);
    const std::vector<int32_t> rows = keptLines(dc, image.height, fit.height, false);
    if (columns.size() != size_t(fit.width) || rows.size() != size_t(fit.height)) return nullptr;
    const std::vector<uint32_t> words = shrunkBgrxPixels(image, columns, rows);
    if (words.empty()) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader = header;
    info.bmiHeader.biWidth = fit.width;
    info.bmiHeader.biHeight = fit.height;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, words.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

HBITMAP createDeviceBitmap(DecodedImage& image, HDC dc, HWND pictureControl, int* failureCode,
                           const ScreenRoom* room) {
    if (!hasConsistentLayout(image)) return fail(failureCode, DeviceBitmapNotCreated);

    PictureInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = image.width;
    info.header.biHeight = image.height;  // positive: rows bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = image.bitsPerPixel;
    info.header.biCompression = BI_RGB;

    const int depth = contextDepth(dc);
    int paletteSize = 0;
    if (image.bitsPerPixel == 8) {
        paletteSize = 256;
    } else if (depth <= 8) {
        int colours = 0;
        if (medianCutPalette(image, 1 << depth, image.palette, &colours) != 0) {
            return fail(failureCode, DeviceBitmapPaletteFailed);
        }
        paletteSize = colours;
    }

    HPALETTE palette = nullptr;
    if (paletteSize > 0) {
        const size_t blockSize = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(paletteSize);
        std::unique_ptr<void, LocalBlock> block(LocalAlloc(LPTR, blockSize));
        if (!block) return fail(failureCode, DeviceBitmapNoMemory);
        auto* logical = static_cast<LOGPALETTE*>(block.get());
        logical->palVersion = 0x300;
        logical->palNumEntries = WORD(paletteSize);
        for (int index = 0; index < paletteSize; ++index) {
            const PaletteColor& colour = image.palette[index];
            logical->palPalEntry[index] = PALETTEENTRY{colour.red, colour.green, colour.blue, 0};
            info.colours[index] = RGBQUAD{colour.blue, colour.green, colour.red, 0};
        }
        palette = CreatePalette(logical);
        if (!palette) return fail(failureCode, DeviceBitmapPaletteFailed);
        // The clipboard gets its own copy and owns it; a copy it refuses is ours to delete, and no
        // copy at all is never handed over (a null handle would ask for delayed rendering).
        if (OpenClipboard(pictureControl)) {
            if (HPALETTE copy = CreatePalette(logical); copy && !SetClipboardData(CF_PALETTE, copy)) DeleteObject(copy);
            CloseClipboard();
        }
    }

    HPALETTE previousPalette = nullptr;
    if (palette) {
        previousPalette = SelectPalette(dc, palette, FALSE);
        if (!previousPalette) {
            DeleteObject(palette);
            return fail(failureCode, DeviceBitmapPaletteFailed);
        }
        RealizePalette(dc);
    }

    MoveWindow(pictureControl, 0, 0, image.width, image.height, TRUE);
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(&info);
    const PictureFit fit = room ? fitPicture(image.width, image.height, room->screenWidth, room->screenHeight,
                                             room->frameWidth, room->frameHeight)
                                : PictureFit{};
    HBITMAP bitmap = room && fit.scaled && depth > 8 ? shrunkDeviceBitmap(image, info.header, dc, fit) : nullptr;
    // Full size otherwise; the caller shrinks it when it must.
    if (!bitmap) {
        bitmap = CreateDIBitmap(dc, &info.header, CBM_INIT, image.pixels.data(), bitmapInfo, DIB_RGB_COLORS);
    }

    if (palette) {
        SelectPalette(dc, previousPalette, FALSE);
        DeleteObject(palette);
    }
    if (!bitmap) return fail(failureCode, DeviceBitmapNotCreated);
    if (failureCode) *failureCode = 0;
    return bitmap;
}
