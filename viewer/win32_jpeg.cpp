#include "picture_loaders.h"

#include <string>

#include "device_bitmap.h"
#include "jpeg_decoder.h"

namespace {

void showFatalErrorBox(void*, const char* text) {
    MessageBoxA(nullptr, text, "JPEG Fatal Error", MB_OK | MB_ICONSTOP);
}

void showWarningBox(void*, const char* text) {
    MessageBoxA(GetActiveWindow(), text, "JPEG Error", MB_OK);
}

void showOutOfMemoryBox(void* pictureControl) {
    MessageBoxA(static_cast<HWND>(pictureControl), "JpegFile :\nOut of memory", "Error", MB_OK);
}

}  // namespace

HBITMAP loadJpeg(const char* path, HDC dc, HWND pictureControl) {
    JpegMessages messages;
    messages.context = pictureControl;
    messages.showFatalError = showFatalErrorBox;
    messages.showWarning = showWarningBox;
    messages.showOutOfMemory = showOutOfMemoryBox;
    DecodedImage image;
    switch (decodeJpegFile(path, image, messages)) {
    case JpegResult::cannotOpen: {
        // The path is inserted as text, never used as a format.
        const std::string text = std::string("JPEG :\nCan't open ") + path + "\n";
        MessageBoxA(pictureControl, text.c_str(), "Error", MB_OK);
        return nullptr;
    }
    case JpegResult::outOfMemory:
    case JpegResult::fatalError:
        return nullptr;
    case JpegResult::decoded:
        break;
    }
    int failureCode = 0;
    return createDeviceBitmap(image, dc, pictureControl, &failureCode);
}
