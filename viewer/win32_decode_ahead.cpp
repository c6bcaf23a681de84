// The Windows side of decoding the next picture ahead: the background decode of a file, the
// files' stamps, and what the window's thread does with a picture decoded ahead.
#include "win32_decode_ahead.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "background_decode.h"
#include "picture_loaders.h"
#include "stage_timing.h"
#include "win32_viewer.h"

namespace {

FileStamp stampOf(DWORD sizeHigh, DWORD sizeLow, const FILETIME& written) {
    return FileStamp{uint64_t(sizeHigh) << 32 | sizeLow, uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime};
}

bool stampOfPath(const WideText& path, FileStamp* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *stamp = stampOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    return true;
}

// The file as a read-only stream that lets others write, rename and delete it meanwhile: a
// picture decoded ahead must not keep the user from changing the folder. Null if it cannot be
// opened.
FILE* openSharedStream(const WideText& path, HANDLE* handle) {
    *handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (*handle == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(*handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(*handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) _close(descriptor);  // closes the handle too
    return file;
}

// Runs on the background thread: the file is stamped through its handle before a byte is read,
// so a change made while it is decoded shows as a new stamp.
void decodeInTheBackground(AheadPicture& picture, const std::atomic<bool>& cancel) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FILE* file = openSharedStream(picture.path, &handle);
    if (file == nullptr) return;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information)) {
        picture.read = true;
        picture.stamp = stampOf(information.nFileSizeHigh, information.nFileSizeLow, information.ftLastWriteTime);
        decodePictureStream(file, pictureKindOf(pictureExtension(picture.path)), cancel, picture);
    }
    fclose(file);
}

void showDecoderMessage(const DecoderMessage& message, HWND pictureControl) {
    switch (message.kind) {
        case DecoderMessageKind::fatalError: showJpegFatalError(message.text); break;
        case DecoderMessageKind::warning: showJpegWarning(message.text); break;
        case DecoderMessageKind::outOfMemory: showJpegOutOfMemory(pictureControl); break;
    }
}

}  // namespace

DecodeAhead platformDecodeAhead() {
    DecodeAhead ahead;
    ahead.decode = decodeInTheBackground;
    ahead.stampOf = stampOfPath;
    return ahead;
}

HBITMAP bitmapFromDecodedAhead(AheadPicture& picture, HDC dc, HWND pictureControl, const ScreenRoom& room) {
    // The decoder's messages come when the picture is stepped to, as its decode would show them.
    for (size_t i = 0; i < picture.messageCount; ++i) showDecoderMessage(picture.messages[i], pictureControl);
    endStage(PictureStage::decode);
    if (!picture.decoded) return nullptr;
    int failureCode = 0;
    HBITMAP bitmap = createDeviceBitmap(picture.image, dc, pictureControl, &failureCode, &room);
    picture.image.pixels.clear();
    picture.image.pixels.shrink_to_fit();
    endStage(PictureStage::deviceBitmap);
    return bitmap;
}

void continueDecodingAhead() {
#ifndef VIEWER_NO_DECODE_AHEAD
    // Only while a picture is on screen: the next one in the direction last stepped.
    const WideText next =
        viewerState.currentPicture ? aheadPath(viewerState.folderList, viewerState.lastStep) : WideText();
    if (!next.empty()) {
        startDecodeAhead(viewerState.decodeAhead, next);
        return;
    }
#endif
    abandonDecodeAhead(viewerState.decodeAhead);
}
