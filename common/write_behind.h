#pragma once
// Writes a long sequential write out to the disk while it goes on, so that the flush which makes it
// durable at the end is left only the tail. A helper thread flushes the file through a handle of
// its own each time another stretch has been written: every operation on one synchronous handle is
// serialized on Windows, so a flush through the writer's handle would hold up the writes. Where the
// system gives no second handle for flushing (openForFlushing), nothing is done: the final flush
// then writes everything, as it always may.
#include "file_io.h"
#include "worker_thread.h"

#include <cstdint>
#include <string>

// How much is written between two flushes of the helper, at the least.
constexpr std::uint64_t WriteBehindStretch = 8 * 1048576;

struct WriteBehind {
    const FileOps* files = nullptr;
    std::wstring path;
    std::uint64_t written = 0;  // by the writer, who alone touches it
    bool started = false;       // the helper was asked for once: it is not asked again
    // The helper's resources; all or none.
    ThreadLock* lock = nullptr;
    ThreadCondition* wake = nullptr;
    WorkerThread* thread = nullptr;
    FileHandle handle = InvalidFile;
    // Under the lock.
    std::uint64_t toFlush = 0;  // written so far, as the writer last told the helper
    std::uint64_t flushed = 0;  // on the disk, as far as the helper's last flush took it
    bool ending = false;
    bool failed = false;  // a flush of the helper failed: the file is not known to be on the disk
};

// For a file just created under path, written from its start through another handle.
void beginWriteBehind(WriteBehind& behind, const FileOps& files, const std::wstring& path);
// After each successful write: the helper starts with the first completed stretch, and flushes
// again whenever another one is complete.
void noteWritten(WriteBehind& behind, std::uint32_t bytes);
// Before the final flush: waits for a flush under way, ends the helper and closes its handle. False
// when one of its flushes failed. Does nothing once the helper has ended.
bool endWriteBehind(WriteBehind& behind);
// The file is given up: a flush under way is asked to give up first, then as endWriteBehind.
void abandonWriteBehind(WriteBehind& behind);
