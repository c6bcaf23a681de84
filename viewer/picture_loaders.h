#pragma once
#include <windows.h>

#include "device_bitmap.h"

// Loaders that showPicture dispatches to by extension. Each returns a device bitmap made for
// the picture control's drawing context, or nullptr when the picture cannot be shown (the JPEG
// loader has then shown its own message box). A picture larger than the room may come back
// already shrunk to fit it (see createDeviceBitmap). The decoders' own failure codes are those of
// gif_decoder.h and jpeg_decoder.h; the platform-free decoding lives there.
HBITMAP decodeGif(const wchar_t* path, HDC dc, HWND pictureControl, const ScreenRoom& room);
HBITMAP loadJpeg(const wchar_t* path, HDC dc, HWND pictureControl, const ScreenRoom& room);

// The JPEG loader's message boxes, each with the owner it always has.
void showJpegFatalError(const char* text);
void showJpegWarning(const char* text);
void showJpegOutOfMemory(HWND pictureControl);
