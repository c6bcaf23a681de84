#include "picture_loaders.h"

#include "device_bitmap.h"
#include "gif_decoder.h"

// The decoder has closed the file and released its line buffer when it returns; the pixel block
// goes when the picture does, after the device bitmap is made.
HBITMAP decodeGif(const char* path, HDC dc, HWND pictureControl) {
    DecodedImage image;
    if (decodeGifFile(path, image) != gifDecoded) {
        return nullptr;
    }
    int failureCode = 0;
    return createDeviceBitmap(image, dc, pictureControl, &failureCode);
}
