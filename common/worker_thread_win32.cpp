// Win32 side of the worker thread.
#include "worker_thread.h"

#include <new>
#include <windows.h>

struct WorkerThread {
    HANDLE handle;
};

namespace {

struct ThreadStart {
    WorkerEntry entry;
    void* argument;
};

// The thread owns its start record, so releasing the handle early never frees what it still reads.
DWORD WINAPI threadStart(LPVOID parameter) {
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.entry(start.argument);
    return 0;
}

}  // namespace

WorkerThread* startWorkerThread(WorkerEntry entry, void* argument) {
    ThreadStart* start = new (std::nothrow) ThreadStart{entry, argument};
    WorkerThread* worker = new (std::nothrow) WorkerThread{nullptr};
    if (start && worker) {
        // Default security and stack size.
        worker->handle = CreateThread(nullptr, 0, threadStart, start, 0, nullptr);
        if (worker->handle) return worker;
    }
    delete start;
    delete worker;
    return nullptr;
}

void waitForWorkerThread(WorkerThread* worker) {
    if (worker) WaitForSingleObject(worker->handle, INFINITE);
}

void releaseWorkerThread(WorkerThread* worker) {
    if (!worker) return;
    CloseHandle(worker->handle);
    delete worker;
}

void cancelWorkerThreadIo(WorkerThread* worker) {
    if (worker) CancelSynchronousIo(worker->handle);
}

void pauseThisThread(std::uint32_t milliseconds) { Sleep(milliseconds); }
