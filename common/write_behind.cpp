#include "write_behind.h"

namespace {

void helperMain(void* argument) {
    WriteBehind& behind = *static_cast<WriteBehind*>(argument);
    takeThreadLock(behind.lock);
    for (;;) {
        while (!behind.ending && behind.toFlush - behind.flushed < WriteBehindStretch) {
            waitForCondition(behind.wake, behind.lock);
        }
        if (behind.ending) break;
        const std::uint64_t upTo = behind.toFlush;
        dropThreadLock(behind.lock);
        const bool flushed = behind.files->flush(behind.handle);
        takeThreadLock(behind.lock);
        // After a failure the final result is known; the writer learns it at the end.
        if (!flushed) {
            behind.failed = true;
            break;
        }
        behind.flushed = upTo;
    }
    dropThreadLock(behind.lock);
}

void release(WriteBehind& behind) {
    if (behind.handle != InvalidFile) behind.files->close(behind.handle);
    behind.handle = InvalidFile;
    destroyThreadCondition(behind.wake);
    destroyThreadLock(behind.lock);
    behind.wake = nullptr;
    behind.lock = nullptr;
}

// Without any of its parts there is no helper, and the final flush does all the work.
void startHelper(WriteBehind& behind) {
    behind.started = true;
    behind.handle = behind.files->openForFlushing(behind.path);
    behind.lock = createThreadLock();
    behind.wake = createThreadCondition();
    if (behind.handle != InvalidFile && behind.lock && behind.wake) {
        behind.thread = startWorkerThread(helperMain, &behind);
        if (behind.thread) return;
    }
    release(behind);
}

void stopHelper(WriteBehind& behind, bool cancelFlush) {
    if (!behind.thread) return;
    takeThreadLock(behind.lock);
    behind.ending = true;
    wakeAllWaiting(behind.wake);
    dropThreadLock(behind.lock);
    if (cancelFlush) cancelWorkerThreadIo(behind.thread);
    waitForWorkerThread(behind.thread);
    releaseWorkerThread(behind.thread);
    behind.thread = nullptr;
    release(behind);
}

}  // namespace

void beginWriteBehind(WriteBehind& behind, const FileOps& files, const std::wstring& path) {
    behind.files = &files;
    behind.path = path;
}

void noteWritten(WriteBehind& behind, std::uint32_t bytes) {
    if (!behind.files) return;
    const std::uint64_t before = behind.written;
    behind.written += bytes;
    if (before / WriteBehindStretch == behind.written / WriteBehindStretch) return;  // no stretch completed
    if (!behind.started) startHelper(behind);
    if (!behind.thread) return;
    takeThreadLock(behind.lock);
    behind.toFlush = behind.written;
    wakeAllWaiting(behind.wake);
    dropThreadLock(behind.lock);
}

bool endWriteBehind(WriteBehind& behind) {
    stopHelper(behind, false);
    return !behind.failed;
}

void abandonWriteBehind(WriteBehind& behind) { stopHelper(behind, true); }
