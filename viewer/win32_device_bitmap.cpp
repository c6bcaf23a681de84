#include <cstdlib>
#include <memory>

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

}  // namespace

HBITMAP createDeviceBitmap(DecodedImage& image, HDC dc, HWND pictureControl, int* failureCode) {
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
    HBITMAP bitmap = CreateDIBitmap(dc, &info.header, CBM_INIT, image.pixels.data(),
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);

    if (palette) {
        SelectPalette(dc, previousPalette, FALSE);
        DeleteObject(palette);
    }
    if (!bitmap) return fail(failureCode, DeviceBitmapNotCreated);
    if (failureCode) *failureCode = 0;
    return bitmap;
}
