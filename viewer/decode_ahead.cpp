#include "decode_ahead.h"

#include <iterator>
#include <new>

#include "picture_path.h"
#include "worker_thread.h"

struct AheadJob {
    DecodedPicture picture;
    std::atomic<bool> cancel{false};
    AheadDecoder decode = nullptr;
    WorkerThread* thread = nullptr;
};

namespace {

void runJob(void* argument) {
    AheadJob& job = *static_cast<AheadJob*>(argument);
    job.decode(job.picture, job.cancel);
}

// Waits for the job's thread (ended or about to) and frees the job.
void endJob(DecodeAhead& ahead) {
    waitForWorkerThread(ahead.job->thread);
    releaseWorkerThread(ahead.job->thread);
    delete ahead.job;
    ahead.job = nullptr;
}

}  // namespace

void keepDecoderMessage(DecodedPicture& picture, DecoderMessageKind kind, const char* text) {
    if (picture.messageCount >= std::size(picture.messages)) return;
    DecoderMessage& message = picture.messages[picture.messageCount++];
    message.kind = kind;
    size_t length = 0;
    while (text != nullptr && text[length] != '\0' && length + 1 < decoderMessageLength) {
        message.text[length] = text[length];
        ++length;
    }
    message.text[length] = '\0';
}

bool startDecodeAhead(DecodeAhead& ahead, const WideText& path) {
    if (ahead.job != nullptr && ahead.job->picture.path == path) return true;
    abandonDecodeAhead(ahead);
    AheadJob* job = new (std::nothrow) AheadJob;
    if (job == nullptr) return false;
    job->picture.path = path;
    job->decode = ahead.decode;
    job->thread = startWorkerThread(runJob, job);
    if (job->thread == nullptr) {
        delete job;
        return false;
    }
    ahead.job = job;
    return true;
}

void abandonDecodeAhead(DecodeAhead& ahead) {
    if (ahead.job == nullptr) return;
    ahead.job->cancel.store(true, std::memory_order_relaxed);
    // After the flag: a read cut short leaves the decoder where it looks at the flag.
    ahead.cancelBlockedRead(ahead.job->thread);
    endJob(ahead);
}

bool takeDecodedAhead(DecodeAhead& ahead, const WideText& path, DecodedPicture& picture) {
    if (ahead.job == nullptr) return false;
    if (ahead.job->picture.path != path) {
        abandonDecodeAhead(ahead);
        return false;
    }
    // The very picture asked for: what is still to decode costs less than starting over.
    waitForWorkerThread(ahead.job->thread);
    DecodedPicture& done = ahead.job->picture;
    FileStamp now;
    const bool usable =
        done.stamped && !done.outOfMemory && ahead.stampOf(path, &now) && sameFileStamp(now, done.stamp);
    if (usable) picture = static_cast<DecodedPicture&&>(done);
    endJob(ahead);
    return usable;
}

WideText aheadPath(const FolderList& list, StepDirection direction) {
    if (list.entries.size() < 2) return {};
    const WideText path = normalizePicturePath(list.entries[folderStepTarget(list, direction)]);
    const PictureKind kind = pictureKindOf(pictureExtension(path));
    return kind == PictureKind::Jpeg || kind == PictureKind::Gif ? path : WideText();
}

void continueDecodingAhead(DecodeAhead& ahead, bool pictureShown, bool stepWaiting, const FolderList& list,
                           StepDirection lastStep) {
    const WideText next = pictureShown && !stepWaiting ? aheadPath(list, lastStep) : WideText();
    if (next.empty() || !startDecodeAhead(ahead, next)) abandonDecodeAhead(ahead);
}
