// The Windows side of decoding a picture file: opening it, its stamp, and what the window's
// thread does with the decoded picture.
#include "win32_decode_picture.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "background_decode.h"
#include "picture_loaders.h"
#include "stage_timing.h"

namespace {

// The file as a read-only stream that lets others write, rename and delete it meanwhile: a
// picture being read must not keep the user from changing the folder. Null if it cannot be
// opened.
FILE* openPictureStream(const WideText& path, FileHandle* handle) {
    const FileHandle file = openFileSharedForReading(path);
    if (file == InvalidFile) return nullptr;
    *handle = file;
    const int descriptor = _open_osfhandle(file, _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        closeFile(file);
        return nullptr;
    }
    FILE* stream = _fdopen(descriptor, "rb");
    if (stream == nullptr) _close(descriptor);  // closes the handle too
    return stream;
}

void showDecoderMessage(const DecoderMessage& message, const WideText& path, HWND pictureControl) {
    switch (message.kind) {
    case DecoderMessageKind::fatalError: showJpegFatalError(message.text); break;
    case DecoderMessageKind::warning: showJpegWarning(message.text); break;
    case DecoderMessageKind::outOfMemory: showJpegOutOfMemory(pictureControl); break;
    case DecoderMessageKind::cannotOpen: showJpegCannotOpen(path.c_str(), pictureControl); break;
    }
}

}  // namespace

bool canOpenPictureFile(const WideText& path) {
    const FileHandle file = openFileSharedForReading(path);
    if (file == InvalidFile) return false;
    closeFile(file);
    return true;
}

bool stampOfPictureFile(const WideText& path, FileStamp* stamp) {
    const FileHandle file = openFileSharedForReading(path);
    if (file == InvalidFile) return false;
    const bool stamped = fileStampOf(file, *stamp);
    closeFile(file);
    return stamped;
}

// The file is stamped through its handle before a byte is read, so a change made while it is
// decoded shows as a new stamp.
void decodePictureFile(DecodedPicture& picture, const std::atomic<bool>& cancel) {
    FileHandle handle = InvalidFile;
    FILE* file = openPictureStream(picture.path, &handle);
    if (file == nullptr) {
        keepCannotOpen(picture);
        return;
    }
    picture.stamped = fileStampOf(handle, picture.stamp);
    decodePictureStream(file, pictureKindOf(pictureExtension(picture.path)), cancel, picture);
    fclose(file);
}

HBITMAP bitmapFromDecodedPicture(DecodedPicture& picture, HDC dc, HWND pictureControl, const ScreenRoom& room) {
    for (size_t i = 0; i < picture.messageCount; ++i)
        showDecoderMessage(picture.messages[i], picture.path, pictureControl);
    endStage(PictureStage::decode);
    if (!picture.decoded) return nullptr;
    int failureCode = 0;
    HBITMAP bitmap = createDeviceBitmap(picture.image, dc, pictureControl, &failureCode, &room);
    picture.image.pixels.clear();
    picture.image.pixels.shrink_to_fit();
    endStage(PictureStage::deviceBitmap);
    return bitmap;
}

HBITMAP loadDecodedPicture(const WideText& path, HDC dc, HWND pictureControl, const ScreenRoom& room) {
    static const std::atomic<bool> neverCancelled{false};
    DecodedPicture picture;
    picture.path = path;
    decodePictureFile(picture, neverCancelled);
    return bitmapFromDecodedPicture(picture, dc, pictureControl, room);
}
