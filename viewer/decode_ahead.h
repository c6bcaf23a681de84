#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "decoded_image.h"
#include "folder_list.h"
#include "wide_text.h"

// The next picture of the folder, decoded on a background thread while the user looks at the
// current one. The window's thread starts, takes and abandons it; the background thread only
// reads the file and decodes into the job's memory, which the window's thread reads once that
// thread has ended. At most one picture is decoded ahead.

// Size and last write time of a file: a file whose stamp changed is read again.
struct FileStamp {
    uint64_t size = 0;
    uint64_t writeTime = 0;
};

inline bool sameFileStamp(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.writeTime == b.writeTime;
}

// A message the decoder gives while decoding, kept so that the window's thread shows it when
// the picture is stepped to, in the box it would have had.
enum class DecoderMessageKind { fatalError, warning, outOfMemory };

constexpr size_t decoderMessageLength = 200;  // the JPEG library's longest formatted message

struct DecoderMessage {
    DecoderMessageKind kind = DecoderMessageKind::warning;
    char text[decoderMessageLength] = {};
};

// What one background decode hands over. Fixed room for the messages: a decode gives at most
// a warning and then a fatal error, and nothing is allocated while the decoder reports.
struct AheadPicture {
    WideText path;           // normalised; set before the decode starts, never changed by it
    bool read = false;       // the file was opened and its stamp taken then
    FileStamp stamp;
    bool decoded = false;    // image holds the picture, turned upright
    DecodedImage image;
    DecoderMessage messages[4];
    size_t messageCount = 0;
};

// Keeps a message (cut to the room) in order; one beyond the room is dropped.
void keepDecoderMessage(AheadPicture& picture, DecoderMessageKind kind, const char* text);

// Decodes picture.path into picture, looking at `cancel` every few rows and leaving early
// (decoded false) once it is set. Runs on the background thread.
using AheadDecoder = void (*)(AheadPicture& picture, const std::atomic<bool>& cancel);
// The file's current stamp; false when it is gone or no file.
using FileStamper = bool (*)(const WideText& path, FileStamp* stamp);

struct AheadJob;

struct DecodeAhead {
    AheadDecoder decode = nullptr;
    FileStamper stampOf = nullptr;
    AheadJob* job = nullptr;  // the one picture decoded ahead, running or done
};

// Starts decoding `path` in the background unless it already is; whatever else was decoded
// ahead is abandoned first. False when no thread can be had (nothing is then decoded ahead).
bool startDecodeAhead(DecodeAhead& ahead, const WideText& path);

// Tells the background decode to stop, waits the few rows until it has, and frees its memory.
void abandonDecodeAhead(DecodeAhead& ahead);

// The picture decoded ahead for `path`, waiting for a decode still on it, when its file still
// has the stamp it was read with. Anything else decoded ahead is abandoned and false returned;
// the caller then reads the file itself. Either way nothing stays decoded ahead.
bool takeDecodedAhead(DecodeAhead& ahead, const WideText& path, AheadPicture& picture);

// The picture to decode ahead: the entry one step in `direction` from the current one, when
// the list has two entries or more and that entry is a JPEG or GIF (BMP files are read by the
// platform's loader, not decoded here). Empty otherwise. Normalised as showPicture does.
WideText aheadPath(const FolderList& list, StepDirection direction);
