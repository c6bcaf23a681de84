#pragma once
#include <windows.h>

#include "decoded_image.h"
#include "picture_fit.h"

// Failure codes of createDeviceBitmap; the caller only tells a bitmap from a failure.
constexpr int DeviceBitmapNoMemory = -2;
constexpr int DeviceBitmapNotCreated = -5;
constexpr int DeviceBitmapPaletteFailed = -12;

// The room the picture window has: the screen's size and the window frame's.
struct ScreenRoom {
    int screenWidth = 0;
    int screenHeight = 0;
    int frameWidth = 0;
    int frameHeight = 0;
};

// Makes a device bitmap for `dc` from a decoded picture (reducing a 24-bit picture's colours on a
// palette display, which fills image.palette), places `pictureControl` at 0, 0 of its parent with
// the picture's size and leaves a copy of any palette it makes on the clipboard. Returns the
// bitmap (the caller owns it), or nullptr with *failureCode set to one of the codes above.
// Given the room, a picture that must shrink to fit comes back at its fitted size: on a true-colour
// display scaled straight from the pixel block as a full-size bitmap would have been, on a palette
// display from evenly kept rows and columns, its colours reduced after shrinking.
HBITMAP createDeviceBitmap(DecodedImage& image, HDC dc, HWND pictureControl, int* failureCode,
                           const ScreenRoom* room = nullptr);
