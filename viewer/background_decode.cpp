#include "background_decode.h"

#include "gif_decoder.h"
#include "jpeg_decoder.h"

namespace {

void keepFatalError(void* picture, const char* text) {
    keepDecoderMessage(*static_cast<AheadPicture*>(picture), DecoderMessageKind::fatalError, text);
}

void keepWarning(void* picture, const char* text) {
    keepDecoderMessage(*static_cast<AheadPicture*>(picture), DecoderMessageKind::warning, text);
}

void keepOutOfMemory(void* picture) {
    keepDecoderMessage(*static_cast<AheadPicture*>(picture), DecoderMessageKind::outOfMemory, "");
}

}  // namespace

void decodePictureStream(FILE* file, PictureKind kind, const std::atomic<bool>& cancel, AheadPicture& picture) {
    picture.decoded = false;
    picture.messageCount = 0;
    if (kind == PictureKind::Jpeg) {
        JpegMessages messages;
        messages.context = &picture;
        messages.showFatalError = keepFatalError;
        messages.showWarning = keepWarning;
        messages.showOutOfMemory = keepOutOfMemory;
        picture.decoded = decodeJpegStream(file, picture.image, messages, maxPictureBytes, &cancel) == JpegResult::decoded;
    } else if (kind == PictureKind::Gif) {
        picture.decoded = decodeGifStream(file, picture.image, maxPictureBytes, &cancel) == gifDecoded;
    }
}
