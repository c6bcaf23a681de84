#pragma once
// The join: Join/Stop command, the worker thread, the copy with hashes and the after-join actions.
#include "checksum_files.h"
#include "file_io.h"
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
    std::wstring (*fullPath)(const std::wstring&) = fullPathPlatform;
    WorkerThread* (*startThread)(WorkerEntry, void*) = startWorkerThread;
    // Where the checksum files next to the first part are listed and read from.
    ChecksumSource checksumSource = platformChecksumSource();
    std::atomic<bool> joinRunning{false};
    std::atomic<bool> stopRequested{false};
    // Set by the worker once its join is over and it is putting the window back: a Stop then has
    // nothing to stop, and must not undo the taskbar state the worker has just reset.
    std::atomic<bool> joinEnding{false};
    WorkerThread* workerThread = nullptr;
};

// The Join/Stop command, on the window's thread.
void startJoin(JoinState& state);
// The worker thread's entry; the argument is the JoinState.
void joinThreadMain(void* state);
// The join itself; true when the window is to close (success with "Exit when done").
bool runJoin(JoinState& state);
// At program exit: forgets the worker without waiting for it.
void releaseJoinThread(JoinState& state);

// Parameters for the folder window that opens on the output with the output selected. The path is
// quoted so that a comma in it cannot add switches.
std::wstring folderSelectParameters(const std::wstring& outputPath);
// Paths each ended by a NUL, with one more NUL after the last, as one recycle-bin request takes them.
std::wstring nulSeparatedPaths(const PartList& parts, bool skipFirst);
