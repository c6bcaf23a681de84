#pragma once
// What a join shares with the window, and what the join's files share with each other.
#include "checksum_files.h"
#include "file_io.h"
#include "full_path.h"
#include "part_list.h"
#include "window_ops.h"
#include "worker_thread.h"

#include <atomic>
#include <cstdint>
#include <string>

constexpr std::uint32_t JoinBlockSize = 65536;

// The join's share of the window's state. The window owns the part list; during a join only the
// worker writes entries' status, and the window does not change the list.
struct JoinState {
    PartList* parts = nullptr;
    JoinWindowOps window;
    const FileOps* files = &platformFileOps();
    // Where a file system gives no file index, the full paths tell whether two paths are one file.
    std::wstring (*fullPath)(const std::wstring&) = fullPathOf;
    WorkerThread* (*startThread)(WorkerEntry, void*) = startWorkerThread;
    // Decides how many hashing threads watch the copy (one processor: none, the worker hashes).
    unsigned (*processorCount)() = usableProcessorCount;
    // The pause between tries of a file operation that another program may block for a moment.
    void (*pause)(std::uint32_t milliseconds) = pauseThisThread;
    // The clock that spaces the progress reports.
    std::uint32_t (*clockMs)() = steadyMilliseconds;
    // Where the checksum files next to the first part are listed and read from.
    ChecksumSource checksumSource = platformChecksumSource();
    std::atomic<bool> joinRunning{false};
    std::atomic<bool> stopRequested{false};
    // Set by the worker once its join is over and it is putting the window back: a Stop then has
    // nothing to stop, and must not undo the taskbar state the worker has just reset.
    std::atomic<bool> joinEnding{false};
    // Set by the worker once the output is complete: what follows (the shell calls, deleting the
    // parts) is never cut off half way, not even by closing the window.
    std::atomic<bool> inAfterJoinActions{false};
    // Set by the worker when the first part it appended to could not be cut back.
    std::atomic<bool> firstPartNotRestored{false};
    // Set by the output while it cuts the first part back or removes its temporary file: closing
    // then waits for as long as that takes and cancels nothing (cancelBlockedIo).
    std::atomic<bool> cleaningUp{false};
    std::atomic<bool> cancellingIo{false};
    // The appended-to first part's length before the join, once it is open (-1: none yet), for the
    // window to name should the worker never end; startJoin clears it.
    std::atomic<std::int64_t> firstPartOldLength{-1};
    // Set as closing or the session's end stops the join (not as Stop does): an output that is
    // complete but still waits for its name is then kept under its temporary name, not removed.
    std::atomic<bool> keepCompleteOutput{false};
    // What the join left for the user to act on, as the status line said it (a first part not cut
    // back, a joined file kept under its temporary name), for the window to say as it goes. Written
    // by the worker, read once joinRunning is clear; startJoin clears it.
    std::wstring leftNotice;
    // When the window last turned idle (its clock, in milliseconds): a click made until then was
    // made on the Stop button, however late it arrives.
    std::uint32_t idleSinceMs = 0;
    bool turnedIdle = false;
    // How a read or write the worker is stuck in is made to give up.
    void (*cancelIo)(WorkerThread*) = cancelWorkerThreadIo;
    WorkerThread* workerThread = nullptr;
};
