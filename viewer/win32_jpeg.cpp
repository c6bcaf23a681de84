#include "picture_loaders.h"

#include <cstdio>
#include <string>

#include "device_bitmap.h"
#include "jpeg_decoder.h"
#include "stage_timing.h"

void showJpegFatalError(const char* text) { MessageBoxA(nullptr, text, "JPEG Fatal Error", MB_OK | MB_ICONSTOP); }

void showJpegWarning(const char* text) { MessageBoxA(GetActiveWindow(), text, "JPEG Error", MB_OK); }

void showJpegOutOfMemory(HWND pictureControl) {
    MessageBoxA(pictureControl, "JpegFile :\nOut of memory", "Error", MB_OK);
}

namespace {

void showFatalErrorBox(void*, const char* text) { showJpegFatalError(text); }

void showWarningBox(void*, const char* text) { showJpegWarning(text); }

void showOutOfMemoryBox(void* pictureControl) { showJpegOutOfMemory(static_cast<HWND>(pictureControl)); }

}  // namespace

HBITMAP loadJpeg(const wchar_t* path, HDC dc, HWND pictureControl, const ScreenRoom& room) {
    FILE* file = _wfopen(path, L"rb");
    if (file == nullptr) {
        // The path is inserted as text, never used as a format.
        const std::wstring text = std::wstring(L"JPEG :\nCan't open ") + path + L"\n";
        MessageBoxW(pictureControl, text.c_str(), L"Error", MB_OK);
        return nullptr;
    }
    JpegMessages messages;
    messages.context = pictureControl;
    messages.showFatalError = showFatalErrorBox;
    messages.showWarning = showWarningBox;
    messages.showOutOfMemory = showOutOfMemoryBox;
    DecodedImage image;
    const JpegResult result = decodeJpegStream(file, image, messages);
    fclose(file);
    endStage(PictureStage::decode);
    switch (result) {
    case JpegResult::cannotOpen:
    case JpegResult::outOfMemory:
    case JpegResult::fatalError:
    case JpegResult::cancelled:
        return nullptr;
    case JpegResult::decoded:
        break;
    }
    int failureCode = 0;
    HBITMAP bitmap = createDeviceBitmap(image, dc, pictureControl, &failureCode, &room);
    endStage(PictureStage::deviceBitmap);
    return bitmap;
}
