#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "bgrx_pixels.h"
#include "device_bitmap.h"
#include "line_probe.h"
#include "median_cut.h"
#include "shrunk_image.h"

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

// Which source line each target line keeps when a device-compatible bitmap of `sourceLength`
// lines is stretched to `targetLength` as the picture is: StretchBlt between memory contexts in
// COLORONCOLOR mode, which a display driver may carry out itself. The probe is that very stretch
// of a bitmap whose lines carry their indexes (line_probe.h), one axis at a time. Empty if the
// platform refuses or the answer is no clean selection of lines.
std::vector<int32_t> keptLines(HDC dc, int sourceLength, int targetLength, bool columns) {
    const int planes = lineProbePlanes(sourceLength);
    const std::vector<uint32_t> pattern = lineProbePattern(sourceLength, columns);
    const int sourceWidth = columns ? sourceLength : planes;
    const int sourceHeight = columns ? planes : sourceLength;
    const int targetWidth = columns ? targetLength : planes;
    const int targetHeight = columns ? planes : targetLength;
    BITMAPINFO layout{};
    layout.bmiHeader = {sizeof(BITMAPINFOHEADER), sourceWidth, sourceHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> answer(size_t(targetWidth) * size_t(targetHeight));
    HBITMAP source = CreateCompatibleBitmap(dc, sourceWidth, sourceHeight);
    HBITMAP target = CreateCompatibleBitmap(dc, targetWidth, targetHeight);
    // Both bitmaps are out of any context while their bits are set and read.
    bool measured =
        source && target &&
        SetDIBits(dc, source, 0, UINT(sourceHeight), pattern.data(), &layout, DIB_RGB_COLORS) == sourceHeight;
    if (measured) {
        HDC sourceDc = CreateCompatibleDC(dc);
        HDC targetDc = CreateCompatibleDC(dc);
        HGDIOBJ previousSource = SelectObject(sourceDc, source);
        HGDIOBJ previousTarget = SelectObject(targetDc, target);
        SetStretchBltMode(sourceDc, COLORONCOLOR);
        SetStretchBltMode(targetDc, COLORONCOLOR);
        measured = StretchBlt(targetDc, 0, 0, targetWidth, targetHeight, sourceDc, 0, 0, sourceWidth, sourceHeight,
                              SRCCOPY) != FALSE;
        SelectObject(targetDc, previousTarget);
        SelectObject(sourceDc, previousSource);
        DeleteDC(targetDc);
        DeleteDC(sourceDc);
    }
    layout.bmiHeader.biWidth = targetWidth;
    layout.bmiHeader.biHeight = targetHeight;
    measured = measured &&
               GetDIBits(dc, target, 0, UINT(targetHeight), answer.data(), &layout, DIB_RGB_COLORS) == targetHeight;
    if (target) DeleteObject(target);
    if (source) DeleteObject(source);
    if (!measured) return {};
    return keptLinesFromProbe(answer, sourceLength, targetLength, columns);
}

// The picture shrunk to `fit` as the platform's COLORONCOLOR stretch of a full-size device
// bitmap gives it, pixel for pixel, without that bitmap: the kept rows and columns are measured
// once, and only those pixels are converted. Only for true-colour contexts, where every pixel
// converts on its own. Null when the platform refuses, the measured lines are no clean selection
// or the memory cannot be had: the picture then goes the full-size way.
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

HBITMAP createDeviceBitmap(DecodedImage& image, HDC dc, HWND pictureControl, int* failureCode, const ScreenRoom* room) {
    if (!hasConsistentLayout(image)) return fail(failureCode, DeviceBitmapNotCreated);
    const int depth = contextDepth(dc);
    const PictureFit fit = room ? fitPicture(image.width, image.height, room->screenWidth, room->screenHeight,
                                             room->frameWidth, room->frameHeight)
                                : PictureFit{};
    // A palette display has no measurable stretch to follow and a large picture no room for a
    // full-size bitmap: the pixels are shrunk first and the colours reduced from what is shown.
    if (room && fit.scaled && depth <= 8) {
        DecodedImage shrunk;
        if (!shrinkImage(image, evenlyKeptLines(image.width, fit.width), evenlyKeptLines(image.height, fit.height),
                         shrunk)) {
            return fail(failureCode, DeviceBitmapNoMemory);
        }
        HBITMAP bitmap = createDeviceBitmap(shrunk, dc, pictureControl, failureCode);
        std::copy(std::begin(shrunk.palette), std::end(shrunk.palette), image.palette);
        return bitmap;
    }

    PictureInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = image.width;
    info.header.biHeight = image.height;  // positive: rows bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = image.bitsPerPixel;
    info.header.biCompression = BI_RGB;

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
    HBITMAP bitmap = room && fit.scaled ? shrunkDeviceBitmap(image, info.header, dc, fit) : nullptr;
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
