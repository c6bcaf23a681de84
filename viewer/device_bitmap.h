#pragma once
#include <windows.h>

#include "decoded_image.h"

// Failure codes of createDeviceBitmap; the caller only tells a bitmap from a failure.
constexpr int DeviceBitmapNoMemory = -2;
constexpr int DeviceBitmapNotCreated = -5;
constexpr int DeviceBitmapPaletteFailed = -12;

// Makes a device bitmap for `dc` from a decoded picture (reducing a 24-bit picture's colours on a
// palette display, which fills image.palette), places `pictureControl` at 0, 0 of its parent with
// the picture's size and leaves a copy of any palette it makes on the clipboard. Returns the
// bitmap (the caller owns it), or nullptr with *failureCode set to one of the codes above.
HBITMAP createDeviceBitmap(DecodedImage& image, HDC dc, HWND pictureControl, int* failureCode);
