#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "decoded_image.h"
#include "picture_memory.h"

// Where the JPEG decoder sends the library's messages (the Windows side shows them in boxes).
struct JpegMessages {
    void* context = nullptr;
    // A fatal error, formatted by the library; the decode is abandoned after it returns.
    void (*showFatalError)(void* context, const char* text) = nullptr;
    // A warning, formatted by the library; only the first one of a file arrives here.
    void (*showWarning)(void* context, const char* text) = nullptr;
    // No memory for the picture; told while the library object and the file are still open, as
    // the fatal error is.
    void (*showOutOfMemory)(void* context) = nullptr;
};

enum class JpegResult {
    decoded,
    cannotOpen,
    outOfMemory,  // no memory for the picture, or one larger than maxPixelBytes; reported
                  // through showOutOfMemory
    fatalError,   // already reported through showFatalError
    cancelled,    // the cancel flag was seen set; nothing reported
};

// Decodes a JPEG stream, positioned at its start, with the library's default settings into a
// 24-bit DecodedImage: blue, green, red, bottom row first, rows of rowStride bytes. Greyscale
// becomes grey; pictures of other than 1 or 3 components (CMYK, YCCK) are decoded but stay black.
// A photo whose EXIF data records an orientation comes out turned upright (width and height
// swapped for 5 to 8). The pixels are empty unless the result is decoded. The stream stays open.
// Given a cancel flag, the decode looks at it every few rows and stops once it is set.
JpegResult decodeJpegStream(FILE* file, DecodedImage& image, const JpegMessages& messages,
                            uint64_t maxPixelBytes = maxPictureBytes, const std::atomic<bool>* cancel = nullptr);

// Opens path ("rb"), decodes it as above and closes it again.
JpegResult decodeJpegFile(const char* path, DecodedImage& image, const JpegMessages& messages,
                          uint64_t maxPixelBytes = maxPictureBytes);
