#include "picture_loaders.h"

#include <cstdio>

#include "device_bitmap.h"
#include "gif_decoder.h"
#include "stage_timing.h"

// The decoder has released its line buffer when it returns; the pixel block goes when the
// picture does, after the device bitmap is made.
HBITMAP decodeGif(const wchar_t* path, HDC dc, HWND pictureControl, const ScreenRoom& room) {
    FILE* file = _wfopen(path, L"rb");
    if (file == nullptr) {
        return nullptr;
    }
    DecodedImage image;
    const int32_t result = decodeGifStream(file, image);
    fclose(file);
    endStage(PictureStage::decode);
    if (result != gifDecoded) {
        return nullptr;
    }
    int failureCode = 0;
    HBITMAP bitmap = createDeviceBitmap(image, dc, pictureControl, &failureCode, &room);
    endStage(PictureStage::deviceBitmap);
    return bitmap;
}
