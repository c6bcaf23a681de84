#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "decoded_image.h"
#include "file_io.h"
#include "folder_list.h"
#include "wide_text.h"
#include "worker_thread.h"

// The next picture of the folder, decoded on a background thread while the user looks at the
// current one. The window's thread starts, takes and abandons it; the background thread only
// reads the file and decodes into the job's memory, which the window's thread reads once that
// thread has ended. At most one picture is decoded ahead. A picture shown without one decoded
// ahead is decoded into the same record on the window's thread.

// A message the decoder gives while decoding, kept so that the window's thread shows it after
// the decode (when the picture is stepped to), in the box it would have had. cannotOpen has no
// text: its box names the picture's path.
enum class DecoderMessageKind { fatalError, warning, outOfMemory, cannotOpen };

constexpr size_t decoderMessageLength = 200;  // the JPEG library's longest formatted message

struct DecoderMessage {
    DecoderMessageKind kind = DecoderMessageKind::warning;
    char text[decoderMessageLength] = {};
};

// What one decode hands over. Fixed room for the messages: a decode gives at most a warning and
// then a fatal error, and nothing is allocated while the decoder reports.
struct DecodedPicture {
    WideText path;         // normalised; set before the decode starts, never changed by it
    bool stamped = false;  // the file was opened and its stamp taken through that handle
    FileStamp stamp;
    bool decoded = false;      // image holds the picture, turned upright
    bool outOfMemory = false;  // the decoder found no room for the picture
    DecodedImage image;
    DecoderMessage messages[4];
    size_t messageCount = 0;
};

// Keeps a message (cut to the room) in order; one beyond the room is dropped.
void keepDecoderMessage(DecodedPicture& picture, DecoderMessageKind kind, const char* text);

// Decodes picture.path into picture, looking at `cancel` every few rows and leaving early
// (decoded false) once it is set. Runs on the background thread, or on the window's thread for
// a picture that was not decoded ahead.
using AheadDecoder = void (*)(DecodedPicture& picture, const std::atomic<bool>& cancel);
// The file's stamp as it is now, through a handle opened on it; false when it is gone, no file
// or its stamp cannot be taken.
using FileStamper = bool (*)(const WideText& path, FileStamp* stamp);
// Makes a read the thread is blocked in give up.
using BlockedReadCanceller = void (*)(WorkerThread* thread);

struct AheadJob;

struct DecodeAhead {
    AheadDecoder decode = nullptr;
    FileStamper stampOf = nullptr;
    BlockedReadCanceller cancelBlockedRead = cancelWorkerThreadIo;
    AheadJob* job = nullptr;  // the one picture decoded ahead, running or done
};

// Starts decoding `path` in the background unless it already is; whatever else was decoded
// ahead is abandoned first. False when no thread can be had (nothing is then decoded ahead).
bool startDecodeAhead(DecodeAhead& ahead, const WideText& path);

// Tells the background decode to stop, cancels a read it is blocked in (a slow share), waits the
// few rows until it has stopped, and frees its memory.
void abandonDecodeAhead(DecodeAhead& ahead);

// The picture decoded ahead for `path`, waiting for a decode still on it, when its file still
// has the stamp it was read with and the decode did not run out of memory (the shown picture
// held memory then, which is free now). Anything else decoded ahead is abandoned and false
// returned; the caller then reads the file itself. Either way nothing stays decoded ahead.
bool takeDecodedAhead(DecodeAhead& ahead, const WideText& path, DecodedPicture& picture);

// The picture to decode ahead: the entry one step in `direction` from the current one, when
// the list has two entries or more and that entry is a JPEG or GIF (BMP files are read by the
// platform's loader, not decoded here). Empty otherwise. Normalised as showPicture does.
WideText aheadPath(const FolderList& list, StepDirection direction);

// After a picture was shown or stepped to: decodes the next one ahead (aheadPath) only while a
// picture is shown and no further step already waits, otherwise lets go of whatever was decoded
// ahead. A key held down queues steps faster than pictures decode: the waiting step would only
// wait at once for a decode just begun, or abandon it, and a thread would be started for nothing.
void continueDecodingAhead(DecodeAhead& ahead, bool pictureShown, bool stepWaiting, const FolderList& list,
                           StepDirection lastStep);
